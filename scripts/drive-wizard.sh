#!/usr/bin/env bash
# Drives the desktop by real mouse and keyboard input on a virtual X display
# and checks what it did: logs on to the demo shop database and a fresh
# SQLite target, runs the "Import From Table" wizard (customers into
# CUSTOMERS; on the summary page its Plan window opens and closes and the
# target stays as it was), saves the session with its logons, and then runs the saved file
# alone through the command line into the emptied target; both runs must
# give the same rows.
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

echo "drive-wizard: OK (the wizard and its saved session loaded the same $(echo "$TARGET_IDS" | wc -l) rows)"
