#!/usr/bin/env bash
# Reading overlapped with writing over a slow network: one table of
# OVERLAP_ROWS rows (TableSetToTableSet with creation, as bench/jobs.sh) into
# the stand-in Oracle client, which waits QM_FAKE_OCI_DELAY_MS (2) before
# every call that would reach a server. The same run with config.ini
# [DBImport] Overlap=0 (each batch runs before the next rows are read)
# against the default (the next rows are read while a batch runs), A and B
# alternating, RUNS runs (default 3); the figures are medians. Also the calls
# each run made and the peak memory of both. bench/run.sh runs it at its
# end; on its own it builds what it needs first.
#
#   bench/overlap.sh                      # 200,000 rows
#   OVERLAP_ROWS=50000 RUNS=1 bench/overlap.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QM_BENCH_BUILD:-$ROOT/build/bench}
RUNS=${RUNS:-3}
R=${OVERLAP_ROWS:-200000}
DELAY=${OVERLAP_DELAY_MS:-2}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qm-overlap.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if [ -z "${QM_BENCH_BUILT:-}" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_SANITIZE=OFF >/dev/null
  cmake --build "$BUILD" --target quernmill fakeclntsh -j"${JOBS:-2}" >/dev/null
  echo "# machine: $(nproc) cpus, $(uname -srm); runs $RUNS; load average $(cut -d' ' -f1-3 /proc/loadavg)"
fi
QM=$BUILD/src/app/quernmill
FAKE=$BUILD/tests/kinds/oracle/libfakeclntsh.so

median() { sort -g | awk '{a[NR]=$1} END {if (NR==0) {print "nan"; exit} m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.6g\n", (a[m]+a[m+1])/2}'; }
figure() { printf '%s %s %s %s\n' "$1" "$2" "$3" "$4"; }

q="'"
if [ "${OVERLAP_SOURCE:-plain}" = suite ]; then
  # The suite's source: 8 columns, two of them date texts that become DATE
  # columns and are converted on the way.
  "$BUILD/bench/suite/bench_suite" gen "$R" "$WORK/src.db" >/dev/null
  sqlite3 "$WORK/src.db" "alter table SRC rename to T0001"
else
  sqlite3 "$WORK/src.db" "create table T0001 (ID integer primary key, NAME text, PRICE real, QTY integer, D1 text);
with recursive c(x) as (select 1 union all select x+1 from c where x < $R)
insert into T0001 select x, ${q}name ${q}||x, x*1.5, x%7, ${q}2024-01-${q}||printf(${q}%02d${q}, 1+x%28) from c;"
fi
printf '%s\r\n' "[Load]" "ConvertType=TableSetToTableSet" "SourceType=TableSet" "DestType=TableSet" "SourceStoreType=" \
  "SourceSchema=main" "ShowViews=0" "SelectedItems=T0001" "DestSchema=" "LoadType=Replace" \
  "TableMaps=-1;T0001;To Be Created" "LoadRowsType=All" "LoadRows=0" "SkipRows=0" "ErrorsToAllow=50" "LogFile=" \
  "[SourceDB]" "Database=$WORK/src.db" \
  "[TargetDB]" "DBType=Oracle" "Username=SCOTT" "Password=tiger" "Server=dbhost" "Port=1521" "Database=ORCL" \
  >"$WORK/overlap.ula"
printf 'CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n' >"$WORK/script.txt"
export XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$XDG_DATA_HOME/Quernmill"

# run on|off: appends "wall_seconds peak_kb calls rows_written" to $WORK/ON_OFF.t
run() {
  if [ "$1" = off ]; then
    printf '[Oracle]\r\nClientLibrary=%s\r\n[DBImport]\r\nOverlap=0\r\n' "$FAKE" >"$XDG_DATA_HOME/Quernmill/config.ini"
  else
    printf '[Oracle]\r\nClientLibrary=%s\r\n' "$FAKE" >"$XDG_DATA_HOME/Quernmill/config.ini"
  fi
  rm -f "$WORK/trips.txt" "$WORK/run.log"
  QM_FAKE_OCI_DELAY_MS=${2:-$DELAY} QM_FAKE_OCI_CATALOG=1 QM_FAKE_OCI_SCRIPT="$WORK/script.txt" \
    QM_FAKE_OCI_TRIPS="$WORK/trips.txt" HOME="$WORK/home" \
    /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$QM" "session=$WORK/overlap.ula" "logfile=$WORK/run.log" \
    >/dev/null 2>"$WORK/err.txt" || echo "# the run with overlap $1 failed: $(grep -m1 -i 'error\|fail' "$WORK/run.log")"
  local calls written
  calls=$(awk '/^(execute|commit|rollback|ping) / {s += $2} END {print s + 0}' "$WORK/trips.txt")
  written=$(grep -o '[0-9]* written' "$WORK/err.txt" | tail -1 | cut -d' ' -f1)
  echo "$(cat "$WORK/time.txt") $calls ${written:-0}" >>"$WORK/$1${2:+_$2}.t"
}
: >"$WORK/off.t"; : >"$WORK/on.t"; : >"$WORK/ratio"; : >"$WORK/off_0.t"
# The same run without any wait: all the work that overlap can hide (and
# more: start, logon, the table's creation) is in it.
run off 0
for _ in $(seq "$RUNS"); do
  run off
  run on
  paste <(tail -1 "$WORK/off.t") <(tail -1 "$WORK/on.t") | awk '{printf "%.6g\n", $1/$5}' >>"$WORK/ratio"
done
figure overlap_off_oracle_${R}_rows_seconds "$(awk '{print $1}' "$WORK/off.t" | median)" s "-"
figure overlap_on_oracle_${R}_rows_seconds "$(awk '{print $1}' "$WORK/on.t" | median)" s "-"
figure overlap_on_vs_off_speedup "$(median <"$WORK/ratio")" x ">=1.3"
figure overlap_off_no_delay_seconds "$(awk '{print $1}' "$WORK/off_0.t" | median)" s "-"
figure overlap_off_calls "$(awk '{print $3}' "$WORK/off.t" | median)" calls "-"
figure overlap_on_calls "$(awk '{print $3}' "$WORK/on.t" | median)" calls "the same"
figure overlap_off_rows_written "$(awk '{print $4}' "$WORK/off.t" | median)" rows "$R"
figure overlap_on_rows_written "$(awk '{print $4}' "$WORK/on.t" | median)" rows "$R"
figure overlap_off_peak_kb "$(awk '{print $2}' "$WORK/off.t" | median)" KiB "-"
figure overlap_on_peak_kb "$(awk '{print $2}' "$WORK/on.t" | median)" KiB "-"
