#!/usr/bin/env bash
# The Quernmill demo: builds a small shop database from demo/sample.sql,
# prepares an SQLite target from demo/target.sql, and runs the demo sessions
# through the real command line, one after the other, into that target.
#
#   demo/run.sh <path-to-quernmill>
#
# Everything is written under demo/out/ (recreated on every run), including
# the program's settings and documents folders, so the demo leaves your own
# settings alone. Sessions with rejected rows end with status 3, which is
# what the demo expects for two of them; the script fails only when
# something unexpected happens.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <path-to-quernmill>" >&2
  exit 2
fi
QM=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DEMO=$(cd "$(dirname "$0")" && pwd)
OUT=$DEMO/out

if ! command -v sqlite3 >/dev/null 2>&1; then
  echo "The demo needs the sqlite3 command (apt install sqlite3)." >&2
  exit 1
fi

rm -rf -- "$DEMO/out"
mkdir -p "$OUT/sessions" "$OUT/home/config" "$OUT/home/data" "$OUT/documents"
export XDG_CONFIG_HOME=$OUT/home/config
export XDG_DATA_HOME=$OUT/home/data
export XDG_DOCUMENTS_DIR=$OUT/documents

SOURCE=$OUT/shop.db
TARGET=$OUT/target.db
SCRIPT=$OUT/orders_2023.sql
LOG=$OUT/demo.log

sqlite3 -bail "$SOURCE" <"$DEMO/sample.sql" || { echo "could not build $SOURCE" >&2; exit 1; }
sqlite3 -bail "$TARGET" <"$DEMO/target.sql" || { echo "could not build $TARGET" >&2; exit 1; }

# The session files carry the folder they run in: write them with this
# checkout's absolute paths, CR LF line ends as the program writes them.
for template in "$DEMO"/sessions/*; do
  text=$(<"$template")
  text=${text//@OUT@/"$OUT"}
  printf '%s\n' "$text" | sed 's/$/\r/' >"$OUT/sessions/$(basename "$template")"
done

unexpected=0
# session file, expected exit status, what it shows
run() {
  local session=$OUT/sessions/$1 expected=$2 what=$3 status
  printf '%-22s %s\n' "$1" "$what"
  "$QM" session="$session" logfile="$LOG"
  status=$?
  if [ "$status" -eq "$expected" ]; then
    case $status in
      0) echo "                       -> exit 0: every row loaded" ;;
      3) echo "                       -> exit 3: loaded, some rows rejected (expected)" ;;
    esac
  else
    echo "                       -> exit $status, expected $expected: UNEXPECTED" >&2
    unexpected=1
  fi
}

echo "Quernmill demo: $("$QM" --version)"
echo
run customers.uld 0 "TableToTable: customers -> CUSTOMERS (dd/mm/yyyy dates, numbers as text)"
run order_details.ulq 3 "QueryToTable: a join of \"order lines\" and products -> ORDER_DETAILS"
run orders.uls 0 "TableSetToTable: orders_2022 + orders_2023 -> ORDERS"
run catalog.ula 3 "TableSetToTableSet: products, \"order lines\", orders_2022 -> as many tables"
run orders_script.uld 0 "TableToTable into an SQL script instead of a table (SaveToSqlFile)"

show() {
  echo
  echo "$1"
  sqlite3 -header -column "$TARGET" "$2" 2>&1 | sed 's/^/  /'
}
show "CUSTOMERS (first rows):" 'select * from CUSTOMERS order by ID limit 4'
show "ORDERS (orders_2022 and orders_2023 in one table):" 'select * from ORDERS order by ORDER_NO'
show "PRODUCTS:" 'select CODE, TITLE, PRICE, length(PICTURE) as PICTURE_BYTES from PRODUCTS order by CODE'
show "Tables in the target:" "select name from sqlite_master where type = 'table' order by name"

echo
echo "Source database:   $SOURCE"
echo "Target database:   $TARGET"
echo "Session files:     $OUT/sessions/"
echo "SQL script:        $SCRIPT"
echo "Run log:           $LOG"
bad=$(find "$OUT" -name '*_bad.csv' | sort)
if [ -n "$bad" ]; then
  echo "Bad-records files (the rejected rows) and why each row was rejected:"
  while IFS= read -r f; do
    echo "  $f"
    sed '1s/^\xEF\xBB\xBF//; s/\r$//; s/^/      /' "$f"
    reasons=${f%.csv}.reasons.txt
    if [ -s "$reasons" ]; then
      sed 's/^/      -> /' "$reasons"
    else
      echo "missing reasons file: $reasons" >&2
      unexpected=1
    fi
  done <<<"$bad"
else
  echo "Bad-records files: none" >&2
  unexpected=1
fi
for f in "$TARGET" "$SCRIPT" "$LOG"; do
  [ -s "$f" ] || { echo "missing output: $f" >&2; unexpected=1; }
done
echo
echo "The SQL script begins with:"
head -n 4 "$SCRIPT" 2>/dev/null | sed 's/\r$//; s/^/  /'
echo
echo "Look at the target with: sqlite3 -header -column \"$TARGET\" 'select * from PRODUCTS'"
if [ "$unexpected" -ne 0 ]; then
  echo "The demo did not run as expected; see $LOG" >&2
  exit 1
fi
exit 0
