#!/usr/bin/env bash
# Builds Release with the benchmarks and runs the whole suite (see
# bench/README.md). Every figure is printed as one line
#   name value unit goal
# medians over RUNS runs (default 5); ratios are taken run by run, A and B
# alternating, and their median printed.
#
#   bench/run.sh                 # 1,000,000 and 100,000 rows
#   ROWS=200000 RUNS=3 bench/run.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QM_BENCH_BUILD:-$ROOT/build/bench}
RUNS=${RUNS:-5}
ROWS=${ROWS:-1000000}
SMALL=${SMALL_ROWS:-100000}
JOBS=${JOBS:-2}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qm-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target bench_suite quernmill fakeclntsh -j"$JOBS" >/dev/null

SUITE=$BUILD/bench/suite/bench_suite
QM=$BUILD/src/app/main/quernmill
FAKE=$BUILD/tests/db_oracle/libfakeclntsh.so
TIME=/usr/bin/time

median() { sort -g | awk '{a[NR]=$1} END {if (NR==0) {print "nan"; exit} m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.6g\n", (a[m]+a[m+1])/2}'; }
# timed OUT CMD...: runs CMD, appends "wall_seconds peak_kb" to OUT.
timed() { local out=$1; shift; "$TIME" -f "%e %M" -o "$WORK/time.txt" "$@" >"$WORK/last.out" 2>&1 || true; cat "$WORK/time.txt" >>"$out"; }
field() { awk -v n="$1" '$1==n {print $2}' "$2"; }
figure() { printf '%s %s %s %s\n' "$1" "$2" "$3" "$4"; }

echo "# machine: $(nproc) cpus, $(uname -srm); rows $ROWS and $SMALL; runs $RUNS"

"$SUITE" gen "$ROWS" "$WORK/src.db"
"$SUITE" gen "$SMALL" "$WORK/small.db"

create_target() {
  sqlite3 "$1" "drop table if exists DST; create table DST (ID integer, NAME text, PRICE real, QTY integer, D1 text, D2 text, NOTE text, FLAG integer);"
}

session_file() { # SOURCE TARGET FILE
  local cols="ID|NAME|PRICE|QTY|D1|D2|NOTE|FLAG"
  printf '%s\r\n' "[Load]" "ConvertType=TableToTable" "SourceType=Table" "DestType=Table" "SourceStoreType=" \
    "Columns=1|2|3|4|5|6|7|8" "SelectedColumnNames=$cols" "MapColumns=1" "SourceSchema=" "ShowViews=0" \
    "SourceTable=SRC" "DestSchema=" "DestTable=DST" "LoadType=0" "SaveToSqlFile=" "SqlToSqlEncoding=" \
    "DestFields=ID;INTEGER;;|NAME;TEXT;;|PRICE;REAL;;|QUANTITY;INTEGER;;|D1;TEXT;;|D2;TEXT;;|NOTE;TEXT;;|FLAG;INTEGER;;" \
    "LoadRowsType=All" "ErrorsToAllow=50" "LogFile=" "[SourceDB]" "Database=$1" "[TargetDB]" "DBType=Sqlite" \
    "Database=$2" >"$3"
  sed -i 's/QUANTITY/QTY/' "$3"
}

# ---- (1) TableToTable append SQLite -> SQLite: the program against the copier
session_file "$WORK/src.db" "$WORK/dst.db" "$WORK/t2t.uld"
create_target "$WORK/dst.db"
HOME="$WORK/home" "$QM" "session=$WORK/t2t.uld" "logfile=$WORK/run.log" >/dev/null 2>&1 || true
VIA=program
got=$(sqlite3 "$WORK/dst.db" "select count(*) from DST" 2>/dev/null || echo 0)
if [ "$got" != "$ROWS" ]; then
  VIA=library
  echo "# the command line did not load the rows ($got of $ROWS): figure (1) runs through the library API"
fi
run_ours() { # SOURCE TARGET OUT
  if [ "$VIA" = program ]; then
    session_file "$1" "$2" "$WORK/t2t.uld"
    create_target "$2"
    HOME="$WORK/home" timed "$3" "$QM" "session=$WORK/t2t.uld" "logfile=$WORK/run.log"
  else
    timed "$3" "$SUITE" session "$1" "$2"
  fi
}
: >"$WORK/ours.t"; : >"$WORK/copy.t"; : >"$WORK/ratio1"
for _ in $(seq "$RUNS"); do
  timed "$WORK/copy.t" "$SUITE" copy "$WORK/src.db" "$WORK/copy.db"
  run_ours "$WORK/src.db" "$WORK/dst.db" "$WORK/ours.t"
  paste <(tail -1 "$WORK/ours.t") <(tail -1 "$WORK/copy.t") | awk '{printf "%.6g\n", $1/$3}' >>"$WORK/ratio1"
done
figure table_to_table_seconds "$(awk '{print $1}' "$WORK/ours.t" | median)" s "-"
figure hand_copier_seconds "$(awk '{print $1}' "$WORK/copy.t" | median)" s "-"
figure table_to_table_vs_copier "$(median <"$WORK/ratio1")" x "<=1.25"
figure table_to_table_via "$VIA" - -

# ---- (2) the same rows through the fake Oracle client, array method
: >"$WORK/trips"; : >"$WORK/client"
for _ in $(seq "$RUNS"); do
  "$SUITE" oracle "$WORK/src.db" "$FAKE" >"$WORK/o.out"
  "$SUITE" readonly "$WORK/src.db" >"$WORK/r.out"
  field oracle_round_trips_per_1000_rows "$WORK/o.out" >>"$WORK/trips"
  awk -v a="$(field oracle_cpu_us_per_row "$WORK/o.out")" -v b="$(field read_cpu_us_per_row "$WORK/r.out")" \
    'BEGIN {printf "%.6g\n", a-b}' >>"$WORK/client"
done
figure oracle_array_round_trips_per_1000_rows "$(median <"$WORK/trips")" trips "<=3"
"$SUITE" oracle "$WORK/src.db" "$FAKE" 0 >"$WORK/o0.out"
figure oracle_array_round_trips_per_1000_rows_no_error_limit "$(field oracle_round_trips_per_1000_rows "$WORK/o0.out")" trips "-"
figure oracle_array_client_us_per_row "$(median <"$WORK/client")" us "<=2.5"

# ---- (3) SQL script output against sqlite3 .dump of the same table
: >"$WORK/script"; : >"$WORK/dump"; : >"$WORK/ratio3"
for _ in $(seq "$RUNS"); do
  "$SUITE" script "$WORK/src.db" "$WORK/out.sql" >"$WORK/s.out"
  ours=$(field script_mb_per_s "$WORK/s.out")
  start=$(date +%s.%N)
  sqlite3 "$WORK/src.db" ".dump SRC" >"$WORK/dump.sql"
  end=$(date +%s.%N)
  dump=$(awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$WORK/dump.sql")" 'BEGIN {printf "%.6g\n", b/1e6/(e-s)}')
  echo "$ours" >>"$WORK/script"; echo "$dump" >>"$WORK/dump"
  awk -v a="$ours" -v b="$dump" 'BEGIN {printf "%.6g\n", a/b}' >>"$WORK/ratio3"
done
figure sql_script_mb_per_s "$(median <"$WORK/script")" MB/s "-"
figure sqlite3_dump_mb_per_s "$(median <"$WORK/dump")" MB/s "-"
figure sql_script_vs_dump "$(median <"$WORK/ratio3")" x "-"

# ---- (3b) the migration script of the whole file (quernmill script, Oracle
# dialect) against sqlite3 .dump of the whole file, MB/s of script written
: >"$WORK/mig"; : >"$WORK/migdump"; : >"$WORK/ratio3b"
for _ in $(seq "$RUNS"); do
  start=$(date +%s.%N)
  "$QM" script "sqlite_database=$WORK/src.db" "script=$WORK/migrate.sql" >/dev/null
  end=$(date +%s.%N)
  ours=$(awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$WORK/migrate.sql")" 'BEGIN {printf "%.6g\n", b/1e6/(e-s)}')
  start=$(date +%s.%N)
  sqlite3 "$WORK/src.db" ".dump" >"$WORK/dump.sql"
  end=$(date +%s.%N)
  dump=$(awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$WORK/dump.sql")" 'BEGIN {printf "%.6g\n", b/1e6/(e-s)}')
  echo "$ours" >>"$WORK/mig"; echo "$dump" >>"$WORK/migdump"
  awk -v a="$ours" -v b="$dump" 'BEGIN {printf "%.6g\n", a/b}' >>"$WORK/ratio3b"
done
figure migration_script_mb_per_s "$(median <"$WORK/mig")" MB/s "-"
figure migration_dump_mb_per_s "$(median <"$WORK/migdump")" MB/s "-"
figure migration_script_vs_dump "$(median <"$WORK/ratio3b")" x ">=1.5"

# ---- (4) peak memory of the TableToTable run at SMALL and ROWS rows
: >"$WORK/small.t"; : >"$WORK/big.t"
for _ in $(seq "$RUNS"); do
  run_ours "$WORK/small.db" "$WORK/dst_small.db" "$WORK/small.t"
  run_ours "$WORK/src.db" "$WORK/dst.db" "$WORK/big.t"
done
small=$(awk '{print $2}' "$WORK/small.t" | median)
big=$(awk '{print $2}' "$WORK/big.t" | median)
figure peak_kb_small "$small" kB "-"
figure peak_kb_large "$big" kB "-"
figure peak_large_vs_small "$(awk -v a="$big" -v b="$small" 'BEGIN {printf "%.4g\n", a/b}')" x "<=1.2"
