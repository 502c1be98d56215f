#!/usr/bin/env bash
# Tables at once over a slow network: JOBS_TABLES tables of JOBS_ROWS rows,
# many-to-many with creation, into the stand-in Oracle client, which waits
# QM_FAKE_OCI_DELAY_MS (2) before every call that would reach a server.
# jobs=4 against jobs=1, A and B alternating, RUNS runs (default 3); the
# figures are medians. Also the calls each run made (the stand-in counts
# them) and the peak memory of both. bench/run.sh runs it at its end; on
# its own it builds what it needs first.
#
#   bench/jobs.sh                        # 200 tables x 2,000 rows
#   JOBS_TABLES=50 RUNS=1 bench/jobs.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QM_BENCH_BUILD:-$ROOT/build/bench}
RUNS=${RUNS:-3}
N=${JOBS_TABLES:-200}
R=${JOBS_ROWS:-2000}
DELAY=${JOBS_DELAY_MS:-2}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qm-jobs.XXXXXX")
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

awk -v n="$N" -v r="$R" -v q="'" 'BEGIN {
  print "begin;"
  for (i = 1; i <= n; i++) {
    t = sprintf("T%04d", i)
    printf "create table %s (ID integer primary key, NAME text, PRICE real, QTY integer, D1 text);\n", t
    printf "with recursive c(x) as (select 1 union all select x+1 from c where x < %d) ", r
    printf "insert into %s select x, %sname %s||x, x*1.5, x%%7, %s2024-01-%s||printf(%s%%02d%s, 1+x%%28) from c;\n", t, q, q, q, q, q, q
  }
  print "commit;"
}' | sqlite3 "$WORK/src.db"
names=$(seq -f 'T%04g' 1 "$N" | paste -sd, -)
maps=$(seq -f '-1;T%04g;To Be Created' 1 "$N" | paste -sd'|' -)
printf '%s\r\n' "[Load]" "ConvertType=TableSetToTableSet" "SourceType=TableSet" "DestType=TableSet" "SourceStoreType=" \
  "SourceSchema=main" "ShowViews=0" "SelectedItems=$names" "DestSchema=" "LoadType=Replace" "TableMaps=$maps" \
  "LoadRowsType=All" "LoadRows=0" "SkipRows=0" "ErrorsToAllow=50" "LogFile=" "[SourceDB]" "Database=$WORK/src.db" \
  "[TargetDB]" "DBType=Oracle" "Username=SCOTT" "Password=tiger" "Server=dbhost" "Port=1521" "Database=ORCL" \
  >"$WORK/jobs.ula"
printf 'CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n' >"$WORK/script.txt"
export XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$XDG_DATA_HOME/Quernmill"
printf '[Oracle]\r\nClientLibrary=%s\r\n' "$FAKE" >"$XDG_DATA_HOME/Quernmill/config.ini"

# run JOBS: appends "wall_seconds peak_kb calls rows_written" to $WORK/jJOBS.t
run() {
  rm -f "$WORK/trips.txt" "$WORK/rows.txt" "$WORK/run.log"
  QM_FAKE_OCI_DELAY_MS=$DELAY QM_FAKE_OCI_CATALOG=1 QM_FAKE_OCI_SCRIPT="$WORK/script.txt" \
    QM_FAKE_OCI_TRIPS="$WORK/trips.txt" HOME="$WORK/home" \
    /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$QM" "session=$WORK/jobs.ula" "logfile=$WORK/run.log" "jobs=$1" \
    >/dev/null 2>"$WORK/err.txt" || echo "# the run with jobs=$1 failed: $(grep -m1 -i 'error\|fail' "$WORK/run.log")"
  local calls written
  calls=$(awk '/^(execute|commit|rollback|ping) / {s += $2} END {print s + 0}' "$WORK/trips.txt")
  # The run's line: "... N rows read, N written, 0 rejected; exit status 0 ..."
  written=$(grep -o '[0-9]* written' "$WORK/err.txt" | tail -1 | cut -d' ' -f1)
  echo "$(cat "$WORK/time.txt") $calls ${written:-0}" >>"$WORK/j$1.t"
}
: >"$WORK/j1.t"; : >"$WORK/j4.t"; : >"$WORK/ratio"
for _ in $(seq "$RUNS"); do
  run 1
  run 4
  paste <(tail -1 "$WORK/j1.t") <(tail -1 "$WORK/j4.t") | awk '{printf "%.6g\n", $1/$5}' >>"$WORK/ratio"
done
figure jobs1_oracle_${N}_tables_seconds "$(awk '{print $1}' "$WORK/j1.t" | median)" s "-"
figure jobs4_oracle_${N}_tables_seconds "$(awk '{print $1}' "$WORK/j4.t" | median)" s "-"
figure jobs4_vs_jobs1_speedup "$(median <"$WORK/ratio")" x ">=3"
figure jobs1_calls "$(awk '{print $3}' "$WORK/j1.t" | median)" calls "-"
figure jobs4_calls "$(awk '{print $3}' "$WORK/j4.t" | median)" calls "jobs1 + the workers' logons"
figure jobs1_rows_written "$(awk '{print $4}' "$WORK/j1.t" | median)" rows "$((N * R))"
figure jobs4_rows_written "$(awk '{print $4}' "$WORK/j4.t" | median)" rows "$((N * R))"
figure jobs1_peak_kb "$(awk '{print $2}' "$WORK/j1.t" | median)" KiB "-"
figure jobs4_peak_kb "$(awk '{print $2}' "$WORK/j4.t" | median)" KiB "-"
figure jobs4_vs_jobs1_peak_memory "$(paste "$WORK/j1.t" "$WORK/j4.t" | awk '{print $6/$2}' | median)" x "<=4"
