#!/usr/bin/env bash
# Drives the desktop by real mouse and keyboard input on a virtual X display
# and checks what it did: logs on to the demo shop database and a fresh
# SQLite target, runs the "Import From Table" wizard (customers into
# CUSTOMERS; on the summary page its Plan window opens and closes and the
# target stays as it was), saves the session with its logons, and then runs the saved file
# alone through the command line into the emptied target; both runs must
# give the same rows. Then the "Import All Tables" wizard: its summary page's
# Jobs field set to 3 by the keyboard, the session saved (it must hold
# Jobs=3), the run from the window (its log's lines carry their tables), and
# the saved file run again by the command line with jobs=1 on the target as
# it was: every table must hold the same rows.
#   scripts/drive-wizard.sh
# BUILD names the build folder (build/test by default), JOBS the build jobs.
# The clicks are placed for the program's own window sizes on a 1280x1024
# screen with the default style and the DejaVu fonts. On a failure the screen
# is kept as an XWD image (view it with xwud -in FILE) and the program's
# output is shown. Not part of the test suite: a developer re-runs it after
# changing the logon window, the start dialog or the wizard.
NAME=drive-wizard
# shellcheck source=scripts/drive-lib.sh
source "$(dirname "$0")/drive-lib.sh"
logon_demo

echo "wizard"
START=$(window "Start a task - Quernmill") || fail "no start dialog after the logon"
click "$START" 113 57           # "Import From Table"
WIZARD=$(window "Source") || fail "the wizard did not open"
click "$WIZARD" 522 56          # "Table:"
type_text "customers"; xdotool key Return; sleep 0.3
click "$WIZARD" 723 497         # Next
titled "$WIZARD" "Target" || fail "Next did not lead to the target page"
click "$WIZARD" 723 497         # Next (CUSTOMERS is proposed, Append)
titled "$WIZARD" "Summary" || fail "Next did not lead to the summary"

echo "plan"
TARGET_BEFORE=$(sqlite3 "$TMP/target.db" ".dump" | md5sum)
click "$WIZARD" 252 461         # Plan
PLAN=$(window "Plan") || fail "Plan opened no window"
sleep 0.5
[ "$(sqlite3 "$TMP/target.db" ".dump" | md5sum)" = "$TARGET_BEFORE" ] || fail "Plan changed the target"
eval "$(xdotool getwindowgeometry --shell "$PLAN")"
click "$PLAN" $((WIDTH - 52)) $((HEIGHT - 23))   # Close
for _ in $(seq 50); do xdotool search --onlyvisible --name "^Plan\$" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name "^Plan\$" >/dev/null 2>&1 && fail "Close left the plan window open"
click "$WIZARD" 723 497         # Next: the run
titled "$WIZARD" "Convert" || fail "the run did not start"
sleep 2

SOURCE_IDS=$(sqlite3 "$TMP/shop.db" "select id from customers order by id")
TARGET_IDS=$(sqlite3 "$TMP/target.db" "select ID from CUSTOMERS order by ID")
[ -n "$SOURCE_IDS" ] && [ "$SOURCE_IDS" = "$TARGET_IDS" ] ||
  fail "the wizard's run loaded other rows: source ids [$SOURCE_IDS], target ids [$TARGET_IDS]"
WIZARD_ROWS=$(sqlite3 "$TMP/target.db" "select * from CUSTOMERS order by ID")

echo "save with the logons"
click "$WIZARD" 54 497          # Save Session
SAVE=$(window "Save Session") || fail "no save dialog"
type_text "$TMP/customers.uld"
xdotool key Tab Tab space Return   # past "...", tick "Store the logons", OK
for _ in $(seq 50); do [ -s "$TMP/customers.uld" ] && grep -q TargetDB "$TMP/customers.uld" && break; sleep 0.1; done
grep -q '^\[SourceDB\]' "$TMP/customers.uld" && grep -q '^\[TargetDB\]' "$TMP/customers.uld" ||
  fail "the saved session holds no logons"

echo "the saved file alone on the command line"
sqlite3 "$TMP/target.db" "delete from CUSTOMERS"
status=0
HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config XDG_DATA_HOME=$TMP/home/.local/share \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$QM" session="$TMP/customers.uld" logfile="$TMP/cli.log" || status=$?
[ "$status" -eq 0 ] || fail "the command line ended with $status: $(cat "$TMP/cli.log" 2>/dev/null)"
[ "$(sqlite3 "$TMP/target.db" "select * from CUSTOMERS order by ID")" = "$WIZARD_ROWS" ] ||
  fail "the command line loaded other rows than the wizard"

ONE_TABLE_ROWS=$(echo "$TARGET_IDS" | wc -l)

# Every table of a database file with its rows, in name and row order.
tables_rows() {
  sqlite3 "$1" "select name from sqlite_master where type = 'table' order by name" | while IFS= read -r t; do
    echo "== $t"
    sqlite3 "$1" "select * from \"${t//\"/\"\"}\" order by 1, 2"
  done
}

echo "many tables with three jobs"
click "$WIZARD" 808 497         # Close (the session is saved: no question)
for _ in $(seq 50); do xdotool search --onlyvisible --name "^Convert\$" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool mousemove 564 38 click 1; sleep 0.3   # "Select Task" on the main window's tool bar
START=$(window "Start a task - Quernmill") || fail "Select Task opened no start dialog"
click "$START" 113 179          # "Import All Tables"
WIZARD=$(window "Open Source") || fail "the many-tables wizard did not open"
click "$WIZARD" 723 497         # Next (every table is ticked)
titled "$WIZARD" "Target" || fail "Next did not lead to the target page"
click "$WIZARD" 723 497
titled "$WIZARD" "Map" || fail "Next did not lead to the item mapping"
click "$WIZARD" 723 497
titled "$WIZARD" "Summary" || fail "Next did not lead to the summary"
click "$WIZARD" 718 432         # "Log File:"
type_text "$TMP/set.log"
click "$WIZARD" 700 460         # "Jobs:"
xdotool key ctrl+a; type_text "3"; xdotool key Tab; sleep 0.3
click "$WIZARD" 54 497          # Save Session
SAVE=$(window "Save Session") || fail "no save dialog"
type_text "$TMP/set.ula"
xdotool key Tab Tab space Return   # past "...", tick "Store the logons", OK
for _ in $(seq 50); do [ -s "$TMP/set.ula" ] && grep -q TargetDB "$TMP/set.ula" && break; sleep 0.1; done
grep -q '^Jobs=3' "$TMP/set.ula" || fail "the saved session does not hold Jobs=3: $(grep -i jobs "$TMP/set.ula")"
sqlite3 "$TMP/target.db" ".backup '$TMP/target-before.db'"
click "$WIZARD" 723 497         # Next: the run
titled "$WIZARD" "Convert" || fail "the run did not start"
for _ in $(seq 300); do grep -q "End Convert" "$TMP/set.log" 2>/dev/null && break; sleep 0.1; done
grep -q "End Convert" "$TMP/set.log" || fail "the run did not end: $(cat "$TMP/set.log" 2>/dev/null)"
grep -q '\] \[customers\] ' "$TMP/set.log" || fail "the run's lines carry no table: the tables did not run at once"
sleep 0.5
WINDOW_TABLES=$(tables_rows "$TMP/target.db")

sqlite3 "$TMP/target.db" ".restore '$TMP/target-before.db'"
status=0
HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config XDG_DATA_HOME=$TMP/home/.local/share \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$QM" session="$TMP/set.ula" logfile="$TMP/set-cli.log" jobs=1 ||
  status=$?
[ "$status" -le 3 ] || fail "the command line ended with $status: $(cat "$TMP/set-cli.log" 2>/dev/null)"
[ "$(tables_rows "$TMP/target.db")" = "$WINDOW_TABLES" ] ||
  fail "three jobs from the window loaded other rows than one job from the command line"
SET_ROWS=$(echo "$WINDOW_TABLES" | grep -vc '^== ')

echo "drive-wizard: OK (the wizard and its saved session loaded the same $ONE_TABLE_ROWS rows; three jobs from the window and one from the command line the same $SET_ROWS rows)"
