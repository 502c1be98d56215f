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
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
"$ROOT/scripts/apt-install.sh" xvfb xdotool sqlite3 fonts-dejavu-core
BUILD=${BUILD:-$ROOT/build/test}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$BUILD" -j "${JOBS:-2}" --target quernmill
QM=$BUILD/src/app/quernmill
FAILED_SCREEN=$BUILD/drive-wizard-failure.xwd

TMP=$(mktemp -d)
XVFB_PID=""
APP_PID=""
cleanup() {
  set +e
  [ -n "$APP_PID" ] && { kill "$APP_PID"; wait "$APP_PID"; } 2>/dev/null
  [ -n "$XVFB_PID" ] && { kill "$XVFB_PID"; wait "$XVFB_PID"; } 2>/dev/null
  rm -rf -- "$TMP"
}
trap cleanup EXIT

fail() {
  echo "drive-wizard: FAILED: $*" >&2
  cp -- "$TMP/fb/Xvfb_screen0" "$FAILED_SCREEN" 2>/dev/null && echo "the screen: $FAILED_SCREEN" >&2
  echo "--- program output" >&2
  cat -- "$TMP/app.log" >&2 || true
  exit 1
}

# The demo databases: the source and an SQLite target with its tables.
sqlite3 -bail "$TMP/shop.db" <"$ROOT/demo/sample.sql"
sqlite3 -bail "$TMP/target.db" <"$ROOT/demo/target.sql"

# A virtual display on a free number; its screen is mirrored into a file.
mkdir -p "$TMP/fb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$TMP/fb" -nolisten tcp 3>"$TMP/display" >"$TMP/xvfb.log" 2>&1 </dev/null &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
[ -s "$TMP/display" ] || fail "Xvfb did not start: $(cat "$TMP/xvfb.log")"
export DISPLAY=:$(head -n1 "$TMP/display")

# A private home: the run never shows or touches the user's settings.
mkdir -p "$TMP/home"
HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config XDG_DATA_HOME=$TMP/home/.local/share XDG_RUNTIME_DIR=$TMP/home \
QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$QM" >"$TMP/app.log" 2>&1 </dev/null &
APP_PID=$!

# The first visible window whose title is exactly $1 (waits up to 20 s).
window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$APP_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Waits until window $1 carries the title $2.
titled() {
  for _ in $(seq 200); do
    [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
# A click at x,y inside window $1.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
type_text() { xdotool type --delay 10 "$1"; }

echo "logon"
LOGON=$(window "Quernmill Logon") || fail "no logon window"
click "$LOGON" 300 57           # the source's "Sqlite File"
type_text "$TMP/shop.db"
click "$LOGON" 351 468          # Connect
click "$LOGON" 185 23           # the target tab
click "$LOGON" 119 48           # "Target kind"
xdotool key Down Return; sleep 0.3   # Sqlite
click "$LOGON" 282 84           # the target's "Sqlite File"
type_text "$TMP/target.db"
click "$LOGON" 351 468          # Connect
click "$LOGON" 276 507          # Ok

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
