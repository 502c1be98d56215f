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
TABLES=${TABLES:-500}
TABLE_ROWS=${TABLE_ROWS:-100}
ORACLE_TABLES=${ORACLE_TABLES:-200}
JOBS=${JOBS:-2}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qm-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target bench_suite quernmill fakeclntsh -j"$JOBS" >/dev/null

SUITE=$BUILD/bench/suite/bench_suite
QM=$BUILD/src/app/quernmill
FAKE=$BUILD/tests/kinds/oracle/libfakeclntsh.so
TIME=/usr/bin/time

median() { sort -g | awk '{a[NR]=$1} END {if (NR==0) {print "nan"; exit} m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.6g\n", (a[m]+a[m+1])/2}'; }
# timed OUT CMD...: runs CMD, appends "wall_seconds peak_kb" to OUT.
timed() { local out=$1; shift; "$TIME" -f "%e %M" -o "$WORK/time.txt" "$@" >"$WORK/last.out" 2>&1 || true; cat "$WORK/time.txt" >>"$out"; }
field() { awk -v n="$1" '$1==n {print $2}' "$2"; }
figure() { printf '%s %s %s %s\n' "$1" "$2" "$3" "$4"; }

echo "# machine: $(nproc) cpus, $(uname -srm); rows $ROWS and $SMALL; runs $RUNS; load average $(cut -d' ' -f1-3 /proc/loadavg)"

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

# config.ini of the program's runs: SqliteTargetSync=full keeps SQLite's
# full syncs on the target, the default runs it with write-ahead logging
# and normal syncs during the load.
export XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$XDG_DATA_HOME/Quernmill"
sync_setting() { # full|normal
  if [ "$1" = full ]; then printf '[DBImport]\r\nSqliteTargetSync=full\r\n' >"$XDG_DATA_HOME/Quernmill/config.ini"
  else rm -f "$XDG_DATA_HOME/Quernmill/config.ini"; fi
}
sync_setting normal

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

# ---- (3c) the same on a table whose text columns all hold dates
"$SUITE" gendates "$ROWS" "$WORK/dates.db"
: >"$WORK/migd"; : >"$WORK/migddump"; : >"$WORK/ratio3c"
for _ in $(seq "$RUNS"); do
  start=$(date +%s.%N)
  "$QM" script "sqlite_database=$WORK/dates.db" "script=$WORK/migrate_dates.sql" >/dev/null
  end=$(date +%s.%N)
  ours=$(awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$WORK/migrate_dates.sql")" 'BEGIN {printf "%.6g\n", b/1e6/(e-s)}')
  start=$(date +%s.%N)
  sqlite3 "$WORK/dates.db" ".dump" >"$WORK/dump.sql"
  end=$(date +%s.%N)
  dump=$(awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$WORK/dump.sql")" 'BEGIN {printf "%.6g\n", b/1e6/(e-s)}')
  echo "$ours" >>"$WORK/migd"; echo "$dump" >>"$WORK/migddump"
  awk -v a="$ours" -v b="$dump" 'BEGIN {printf "%.6g\n", a/b}' >>"$WORK/ratio3c"
done
figure migration_script_dates_mb_per_s "$(median <"$WORK/migd")" MB/s "-"
figure migration_dates_dump_mb_per_s "$(median <"$WORK/migddump")" MB/s "-"
figure migration_script_dates_vs_dump "$(median <"$WORK/ratio3c")" x ">=1.0"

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

# ---- (5) SQLite target syncs: load-time sync (write-ahead log, normal
# syncs) against full syncs, alternating run by run
: >"$WORK/t2t_normal.t"; : >"$WORK/t2t_full.t"; : >"$WORK/ratio5"
if [ "$VIA" = program ]; then
  for _ in $(seq "$RUNS"); do
    sync_setting full
    run_ours "$WORK/src.db" "$WORK/dst.db" "$WORK/t2t_full.t"
    sync_setting normal
    run_ours "$WORK/src.db" "$WORK/dst.db" "$WORK/t2t_normal.t"
    paste <(tail -1 "$WORK/t2t_normal.t") <(tail -1 "$WORK/t2t_full.t") | awk '{printf "%.6g\n", $1/$3}' >>"$WORK/ratio5"
  done
  figure table_to_table_full_sync_seconds "$(awk '{print $1}' "$WORK/t2t_full.t" | median)" s "-"
  figure table_to_table_load_sync_seconds "$(awk '{print $1}' "$WORK/t2t_normal.t" | median)" s "-"
  figure table_to_table_load_vs_full_sync "$(median <"$WORK/ratio5")" x "<=0.85"
fi

# Many small tables, many-to-many into new tables ("To Be Created").
awk -v n="$TABLES" -v r="$TABLE_ROWS" -v q="'" 'BEGIN {
  print "begin;"
  for (i = 1; i <= n; i++) {
    t = sprintf("T%04d", i)
    printf "create table %s (ID integer, NAME text, PRICE real, QTY integer, D1 text);\n", t
    printf "with recursive c(x) as (select 1 union all select x+1 from c where x < %d) ", r
    printf "insert into %s select x, %sname %s||x, x*1.5, x%%7, %s2024-01-%s||printf(%s%%02d%s, 1+x%%28) from c;\n", t, q, q, q, q, q, q
  }
  print "commit;"
}' | sqlite3 "$WORK/many.db"
many_session() { # TABLES FILE TARGET-SECTION-LINES...
  local n=$1 file=$2 names maps
  shift 2
  names=$(seq -f 'T%04g' 1 "$n" | paste -sd, -)
  maps=$(seq -f '-1;T%04g;To Be Created' 1 "$n" | paste -sd'|' -)
  printf '%s\r\n' "[Load]" "ConvertType=TableSetToTableSet" "SourceType=TableSet" "DestType=TableSet" "SourceStoreType=" \
    "SourceSchema=main" "ShowViews=0" "SelectedItems=$names" "DestSchema=" "LoadType=Replace" "TableMaps=$maps" \
    "LoadRowsType=All" "LoadRows=0" "SkipRows=0" "ErrorsToAllow=50" "LogFile=" "[SourceDB]" "Database=$WORK/many.db" \
    "[TargetDB]" "$@" >"$file"
}
many_session "$TABLES" "$WORK/many.ula" "DBType=Sqlite" "Database=$WORK/many_dst.db"
run_many() { # OUT
  rm -f "$WORK/many_dst.db"
  HOME="$WORK/home" timed "$1" "$QM" "session=$WORK/many.ula" "logfile=$WORK/many.log"
}
: >"$WORK/many_normal.t"; : >"$WORK/many_full.t"; : >"$WORK/ratio6"
for _ in $(seq "$RUNS"); do
  sync_setting full
  run_many "$WORK/many_full.t"
  sync_setting normal
  run_many "$WORK/many_normal.t"
  paste <(tail -1 "$WORK/many_normal.t") <(tail -1 "$WORK/many_full.t") | awk '{printf "%.6g\n", $1/$3}' >>"$WORK/ratio6"
done
sync_setting normal
got=$(sqlite3 "$WORK/many_dst.db" "select count(*) from sqlite_master where type = 'table'" 2>/dev/null || echo 0)
[ "$got" = "$TABLES" ] || echo "# the many-tables run made $got of $TABLES tables"
figure many_tables_full_sync_seconds "$(awk '{print $1}' "$WORK/many_full.t" | median)" s "-"
figure many_tables_load_sync_seconds "$(awk '{print $1}' "$WORK/many_normal.t" | median)" s "<=1"
figure many_tables_load_vs_full_sync "$(median <"$WORK/ratio6")" x "-"

# ---- (6) Oracle round trips per table: ORACLE_TABLES tables many-to-many
# with creation into the stand-in client, which keeps a catalog of the
# tables it was asked to create (QM_FAKE_OCI_CATALOG) and counts the calls
# that would reach a server (QM_FAKE_OCI_TRIPS). Row batches are the
# INSERT executions, the savepoint before each and the commits.
many_session "$ORACLE_TABLES" "$WORK/ora.ula" "DBType=Oracle" "Username=SCOTT" "Password=tiger" "Server=dbhost" \
  "Port=1521" "Database=ORCL"
printf 'CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n' >"$WORK/ora_script.txt"
sync_setting normal
printf '[Oracle]\r\nClientLibrary=%s\r\n' "$FAKE" >"$XDG_DATA_HOME/Quernmill/config.ini"
QM_FAKE_OCI_CATALOG=1 QM_FAKE_OCI_SCRIPT="$WORK/ora_script.txt" QM_FAKE_OCI_TRIPS="$WORK/ora_trips.txt" \
  HOME="$WORK/home" "$QM" "session=$WORK/ora.ula" "logfile=$WORK/ora.log" >/dev/null 2>&1 || echo "# the Oracle many-tables run failed: $(grep -m1 -i 'error\|fail' "$WORK/ora.log")"
sync_setting normal
awk -F'\t' -v n="$ORACLE_TABLES" '
  /^execute / {split($0, a, " "); ex = a[2]} /^commit / {split($0, a, " "); cm = a[2]}
  /^rollback / {split($0, a, " "); rb = a[2]} /^ping / {split($0, a, " "); pg = a[2]}
  /^[0-9]+\t/ {u = toupper($2); if (u ~ /^INSERT / || u ~ /^SAVEPOINT /) rows += $1}
  END {
    all = ex + cm + rb + pg
    printf "oracle_many_tables_trips_per_table %.2f trips -\n", all / n
    printf "oracle_many_tables_trips_per_table_beyond_rows %.2f trips <=8\n", (all - rows - cm) / n
  }' "$WORK/ora_trips.txt"

# ---- (7) The SQL window's grid over ROWS rows, offscreen (desktop builds).
if cmake --build "$BUILD" --target bench_sql_window -j"$JOBS" >/dev/null 2>&1; then
  QT_QPA_PLATFORM=offscreen "$BUILD/bench/ui/bench_sql_window" "$ROWS" "$WORK/window.db" 2>/dev/null ||
    echo "# the SQL window figure failed"
else
  echo "# bench_sql_window not built (QM_DESKTOP off?)"
fi

# ---- (7b) Export of that result from the window to CSV (every row, the
# query read again on a worker) against sqlite3 -csv on the same query,
# MB/s of CSV written, run by run alternating.
if [ -f "$WORK/window.db" ] && cmake --build "$BUILD" --target bench_export -j"$JOBS" >/dev/null 2>&1; then
  : >"$WORK/exp"; : >"$WORK/expcli"; : >"$WORK/ratio7b"; : >"$WORK/expgap"; : >"$WORK/expmem"
  : >"$WORK/sortms"; : >"$WORK/sortgap"
  for _ in $(seq "$RUNS"); do
    QT_QPA_PLATFORM=offscreen "$BUILD/bench/ui/bench_export" "$WORK/window.db" "$WORK/export.csv" >"$WORK/e.out" 2>/dev/null ||
      { echo "# the export figure failed"; break; }
    ours=$(field sql_window_export_csv_mb_per_s "$WORK/e.out")
    field sql_window_export_max_gap_ms "$WORK/e.out" >>"$WORK/expgap"
    field sql_window_export_peak_growth_kb "$WORK/e.out" >>"$WORK/expmem"
    field sql_window_sort_ms "$WORK/e.out" >>"$WORK/sortms"
    field sql_window_sort_max_gap_ms "$WORK/e.out" >>"$WORK/sortgap"
    start=$(date +%s.%N)
    sqlite3 -csv -header "$WORK/window.db" "select * from SRC" >"$WORK/cli.csv"
    end=$(date +%s.%N)
    cli=$(awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$WORK/cli.csv")" 'BEGIN {printf "%.6g\n", b/1e6/(e-s)}')
    echo "$ours" >>"$WORK/exp"; echo "$cli" >>"$WORK/expcli"
    awk -v a="$ours" -v b="$cli" 'BEGIN {printf "%.6g\n", a/b}' >>"$WORK/ratio7b"
  done
  figure sql_window_export_rows "$(field sql_window_export_rows "$WORK/e.out")" rows "-"
  figure sql_window_export_csv_mb_per_s "$(median <"$WORK/exp")" MB/s "-"
  figure sqlite3_csv_mb_per_s "$(median <"$WORK/expcli")" MB/s "-"
  figure sql_window_export_vs_sqlite3_csv "$(median <"$WORK/ratio7b")" x ">=0.5"
  figure sql_window_export_max_gap_ms "$(median <"$WORK/expgap")" ms "<=250"
  figure sql_window_export_peak_growth_kb "$(median <"$WORK/expmem")" kB "-"
  figure sql_window_sort_ms "$(median <"$WORK/sortms")" ms "-"
  figure sql_window_sort_max_gap_ms "$(median <"$WORK/sortgap")" ms "<=250"
else
  echo "# bench_export not run (no window.db, or QM_DESKTOP off?)"
fi

# ---- (8) copy into a new SQLite file against SQLite doing the same in one
# statement, and verify of that table against two full scans. Wall and CPU
# (user + system) ratios, run by run; on a shared machine only the CPU ones
# mean anything. bind_floor: the least any row-by-row copy costs (each value
# bound as stored, nothing between the two statements). The copy runs inside
# SQLite (its default for a table of one SQLite file into another);
# row_by_row is the same copy with config.ini [DBImport] InEngineCopy=0.
#   quernmill copy sqlite_database=SRC target_sqlite=NEW tables=SRC
#   sqlite3 NEW "attach SRC; create table SRC as ...; insert ... select" (one transaction)
sync_setting normal
ENGINE_SQL="attach '$WORK/src.db' as s; begin; create table SRC (ID integer, NAME text, PRICE real, QTY integer, D1 text, D2 text, NOTE text, FLAG integer); insert into SRC select * from s.SRC; commit;"
# timedcpu OUT CMD...: as timed, appending "wall_seconds peak_kb cpu_seconds".
timedcpu() { local out=$1; shift; "$TIME" -f "%e %M %U %S" -o "$WORK/time.txt" "$@" >"$WORK/last.out" 2>&1 || true; awk '{printf "%s %s %.3f\n", $1, $2, $3 + $4}' "$WORK/time.txt" >>"$out"; }
ratio() { paste <(tail -1 "$1") <(tail -1 "$2") | awk -v c="$3" '{printf "%.6g\n", $c / $(c + 3)}'; }
for f in qcopy rcopy ecopy floor verify scan ratio8 ratio8c ratio8r ratio8f ratio8v ratio8vc; do : >"$WORK/$f.t"; done
for _ in $(seq "$RUNS"); do
  rm -f "$WORK/qcopy.db" "$WORK/rcopy.db" "$WORK/ecopy.db" "$WORK/floor.db" "$WORK/qcopy.ula"
  HOME="$WORK/home" timedcpu "$WORK/qcopy.t" "$QM" copy "sqlite_database=$WORK/src.db" "target_sqlite=$WORK/qcopy.db" \
    tables=SRC "logfile=$WORK/qcopy.log" "save=$WORK/qcopy.ula"
  printf '[DBImport]\r\nInEngineCopy=0\r\n' >"$XDG_DATA_HOME/Quernmill/config.ini"
  HOME="$WORK/home" timedcpu "$WORK/rcopy.t" "$QM" copy "sqlite_database=$WORK/src.db" "target_sqlite=$WORK/rcopy.db" \
    tables=SRC "logfile=$WORK/rcopy.log"
  sync_setting normal
  timedcpu "$WORK/ecopy.t" sqlite3 "$WORK/ecopy.db" "$ENGINE_SQL"
  timedcpu "$WORK/floor.t" "$SUITE" bindfloor "$WORK/src.db" "$WORK/floor.db"
  ratio "$WORK/qcopy.t" "$WORK/ecopy.t" 1 >>"$WORK/ratio8.t"
  ratio "$WORK/qcopy.t" "$WORK/ecopy.t" 3 >>"$WORK/ratio8c.t"
  ratio "$WORK/floor.t" "$WORK/ecopy.t" 3 >>"$WORK/ratio8f.t"
  ratio "$WORK/rcopy.t" "$WORK/ecopy.t" 3 >>"$WORK/ratio8r.t"
  HOME="$WORK/home" timedcpu "$WORK/verify.t" "$QM" verify "session=$WORK/qcopy.ula"
  timedcpu "$WORK/scan.t" sh -c "sqlite3 '$WORK/src.db' 'select * from SRC' >/dev/null; sqlite3 '$WORK/qcopy.db' 'select * from SRC' >/dev/null"
  ratio "$WORK/verify.t" "$WORK/scan.t" 1 >>"$WORK/ratio8v.t"
  ratio "$WORK/verify.t" "$WORK/scan.t" 3 >>"$WORK/ratio8vc.t"
done
got=$(sqlite3 "$WORK/qcopy.db" "select count(*) from SRC" 2>/dev/null || echo 0)
[ "$got" = "$ROWS" ] || echo "# the copy loaded $got of $ROWS rows"
figure sqlite_copy_seconds "$(awk '{print $1}' "$WORK/qcopy.t" | median)" s "-"
figure sqlite_copy_cpu_seconds "$(awk '{print $3}' "$WORK/qcopy.t" | median)" s "-"
figure sqlite_in_engine_seconds "$(awk '{print $1}' "$WORK/ecopy.t" | median)" s "-"
figure sqlite_in_engine_cpu_seconds "$(awk '{print $3}' "$WORK/ecopy.t" | median)" s "-"
figure sqlite_bind_floor_cpu_seconds "$(awk '{print $3}' "$WORK/floor.t" | median)" s "-"
figure sqlite_copy_vs_in_engine "$(median <"$WORK/ratio8.t")" x "<=2.0"
figure sqlite_copy_vs_in_engine_cpu "$(median <"$WORK/ratio8c.t")" x "<=2.0"
figure sqlite_copy_row_by_row_cpu_seconds "$(awk '{print $3}' "$WORK/rcopy.t" | median)" s "-"
figure sqlite_copy_row_by_row_vs_in_engine_cpu "$(median <"$WORK/ratio8r.t")" x "-"
figure sqlite_bind_floor_vs_in_engine_cpu "$(median <"$WORK/ratio8f.t")" x "-"
figure verify_seconds "$(awk '{print $1}' "$WORK/verify.t" | median)" s "-"
figure verify_vs_two_scans "$(median <"$WORK/ratio8v.t")" x "<=2.0"
figure verify_vs_two_scans_cpu "$(median <"$WORK/ratio8vc.t")" x "<=2.0"

# ---- (9) Tables at once over a slow network (bench/jobs.sh).
QM_BENCH_BUILT=1 QM_BENCH_BUILD="$BUILD" RUNS="$RUNS" "$ROOT/bench/jobs.sh"

# ---- (10) Reading overlapped with writing over a slow network (bench/overlap.sh).
QM_BENCH_BUILT=1 QM_BENCH_BUILD="$BUILD" RUNS="$RUNS" "$ROOT/bench/overlap.sh"
