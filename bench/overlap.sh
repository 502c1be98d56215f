#!/usr/bin/env bash
# Reading overlapped with writing over a slow network: one table of
# OVERLAP_ROWS rows (TableSetToTableSet with creation, as bench/jobs.sh) into
# the stand-in Oracle client, which waits QM_FAKE_OCI_DELAY_MS (2) before
# every call that would reach a server. The same run with config.ini
# [DBImport] Overlap=0 (each batch runs before the next rows are read)
# against the default (the next rows are read while a batch runs), A and B
# alternating, RUNS runs (default 3); the figures are medians. Also the calls
# each run made and the peak memory of both. Three shapes of table, each on
# its own: what overlap can hide is the reading, so its gain grows with the
# work of reading a row. bench/run.sh runs it at its end; on its own it
# builds what it needs first.
#
#   bench/overlap.sh                      # 200,000 rows, every shape
#   OVERLAP_ROWS=50000 RUNS=1 OVERLAP_SOURCES=wide bench/overlap.sh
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
# make_source SHAPE FILE: one table T0001 of R rows.
make_source() {
  case "$1" in
    suite)
      # The suite's source: 8 columns, two of them date texts that become
      # DATE columns and are converted on the way.
      "$BUILD/bench/suite/bench_suite" gen "$R" "$2" >/dev/null
      sqlite3 "$2" "alter table SRC rename to T0001" ;;
    wide)
      # 20 columns, as a customer or order table has them: texts, numbers,
      # and five date texts that become DATE columns and are converted.
      sqlite3 "$2" "create table T0001 (ID integer primary key, CODE text, NAME text, EMAIL text, CITY text,
  COUNTRY text, NOTE text, PRICE real, COST real, RATE real, WEIGHT real, QTY integer, STOCK integer, FLAG integer,
  RANK integer, D1 text, D2 text, D3 text, T1 text, T2 text);
with recursive c(x) as (select 1 union all select x+1 from c where x < $R)
insert into T0001 select x, ${q}C${q}||printf(${q}%08d${q}, x), ${q}customer number ${q}||x, ${q}user${q}||x||${q}@example.com${q},
  ${q}city ${q}||(x%500), ${q}country ${q}||(x%60), case when x%3=0 then null else ${q}note about row ${q}||x end,
  x*1.5, x*0.25, (x%100)/7.0, x*0.001, x%7, x%1000, x%2, x%50,
  ${q}2024-01-${q}||printf(${q}%02d${q}, 1+x%28), ${q}2023-${q}||printf(${q}%02d${q}, 1+x%12)||${q}-15${q}, ${q}2001-02-03${q},
  ${q}2024-03-${q}||printf(${q}%02d${q}, 1+x%28)||${q} 10:${q}||printf(${q}%02d${q}, x%60)||${q}:00${q}, ${q}2022-12-31 23:59:59${q}
from c;" ;;
    *)
      sqlite3 "$2" "create table T0001 (ID integer primary key, NAME text, PRICE real, QTY integer, D1 text);
with recursive c(x) as (select 1 union all select x+1 from c where x < $R)
insert into T0001 select x, ${q}name ${q}||x, x*1.5, x%7, ${q}2024-01-${q}||printf(${q}%02d${q}, 1+x%28) from c;" ;;
  esac
}
printf 'CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n' >"$WORK/script.txt"
export XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$XDG_DATA_HOME/Quernmill"

# run SHAPE on|off [DELAY]: appends "wall_seconds peak_kb calls rows_written"
# to $WORK/SHAPE.on|off[_DELAY].t
run() {
  if [ "$2" = off ]; then
    printf '[Oracle]\r\nClientLibrary=%s\r\n[DBImport]\r\nOverlap=0\r\n' "$FAKE" >"$XDG_DATA_HOME/Quernmill/config.ini"
  else
    printf '[Oracle]\r\nClientLibrary=%s\r\n' "$FAKE" >"$XDG_DATA_HOME/Quernmill/config.ini"
  fi
  rm -f "$WORK/trips.txt" "$WORK/run.log"
  QM_FAKE_OCI_DELAY_MS=${3:-$DELAY} QM_FAKE_OCI_CATALOG=1 QM_FAKE_OCI_SCRIPT="$WORK/script.txt" \
    QM_FAKE_OCI_TRIPS="$WORK/trips.txt" HOME="$WORK/home" \
    /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$QM" "session=$WORK/$1.ula" "logfile=$WORK/run.log" \
    >/dev/null 2>"$WORK/err.txt" || echo "# $1: the run with overlap $2 failed: $(grep -m1 -i 'error\|fail' "$WORK/run.log")"
  local calls written
  calls=$(awk '/^(execute|commit|rollback|ping) / {s += $2} END {print s + 0}' "$WORK/trips.txt")
  written=$(grep -o '[0-9]* written' "$WORK/err.txt" | tail -1 | cut -d' ' -f1)
  echo "$(cat "$WORK/time.txt") $calls ${written:-0}" >>"$WORK/$1.$2${3:+_$3}.t"
}

# Every shape of OVERLAP_SOURCES (default all three): plain (5 columns, one
# of them a date text kept as text), suite (8 columns, two dates converted),
# wide (20 columns, five dates converted). The plain shape's figures are
# named overlap_..., the others' overlap_suite_... and overlap_wide_...
for shape in ${OVERLAP_SOURCES:-${OVERLAP_SOURCE:-plain suite wide}}; do
  make_source "$shape" "$WORK/$shape.db"
  printf '%s\r\n' "[Load]" "ConvertType=TableSetToTableSet" "SourceType=TableSet" "DestType=TableSet" "SourceStoreType=" \
    "SourceSchema=main" "ShowViews=0" "SelectedItems=T0001" "DestSchema=" "LoadType=Replace" \
    "TableMaps=-1;T0001;To Be Created" "LoadRowsType=All" "LoadRows=0" "SkipRows=0" "ErrorsToAllow=50" "LogFile=" \
    "[SourceDB]" "Database=$WORK/$shape.db" \
    "[TargetDB]" "DBType=Oracle" "Username=SCOTT" "Password=tiger" "Server=dbhost" "Port=1521" "Database=ORCL" \
    >"$WORK/$shape.ula"
  t="$WORK/$shape"
  : >"$t.off.t"; : >"$t.on.t"; : >"$t.ratio"; : >"$t.off_0.t"
  # The same run without any wait: all the work that overlap can hide (and
  # more: start, logon, the table's creation) is in it.
  run "$shape" off 0
  for _ in $(seq "$RUNS"); do
    run "$shape" off
    run "$shape" on
    paste <(tail -1 "$t.off.t") <(tail -1 "$t.on.t") | awk '{printf "%.6g\n", $1/$5}' >>"$t.ratio"
  done
  n=overlap; [ "$shape" = plain ] || n=overlap_$shape
  figure ${n}_off_oracle_${R}_rows_seconds "$(awk '{print $1}' "$t.off.t" | median)" s "-"
  figure ${n}_on_oracle_${R}_rows_seconds "$(awk '{print $1}' "$t.on.t" | median)" s "-"
  figure ${n}_on_vs_off_speedup "$(median <"$t.ratio")" x ">=1.3"
  figure ${n}_off_no_delay_seconds "$(awk '{print $1}' "$t.off_0.t" | median)" s "-"
  figure ${n}_off_calls "$(awk '{print $3}' "$t.off.t" | median)" calls "-"
  figure ${n}_on_calls "$(awk '{print $3}' "$t.on.t" | median)" calls "the same"
  figure ${n}_off_rows_written "$(awk '{print $4}' "$t.off.t" | median)" rows "$R"
  figure ${n}_on_rows_written "$(awk '{print $4}' "$t.on.t" | median)" rows "$R"
  figure ${n}_off_peak_kb "$(awk '{print $2}' "$t.off.t" | median)" KiB "-"
  figure ${n}_on_peak_kb "$(awk '{print $2}' "$t.on.t" | median)" KiB "-"
  rm -f "$WORK/$shape.db"
done
