#!/usr/bin/env bash
# Drives the SQL window by real keyboard input on a virtual X display: logs
# on to the demo databases, opens an SQL window (Ctrl+N), runs a statement
# (F8), starts a query that would not end, cancels it with Esc, and runs
# another statement in the same window; the statements' tables are looked
# for with sqlite3.
#   scripts/drive-sql.sh
# BUILD names the build folder (build/test by default), JOBS the build jobs.
# The logon's clicks are placed for the program's own window sizes on a
# 1280x1024 screen with the default style and the DejaVu fonts. On a failure
# the screen is kept as an XWD image (view it with xwud -in FILE). Not part
# of the test suite.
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
FAILED_SCREEN=$BUILD/drive-sql-failure.xwd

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
  echo "drive-sql: FAILED: $*" >&2
  cp -- "$TMP/fb/Xvfb_screen0" "$FAILED_SCREEN" 2>/dev/null && echo "the screen: $FAILED_SCREEN" >&2
  echo "--- sqlite3" >&2
  tail -n 3 -- "$TMP/sqlite3.log" >&2 || true
  echo "--- program output" >&2
  cat -- "$TMP/app.log" >&2 || true
  exit 1
}

sqlite3 -bail "$TMP/shop.db" <"$ROOT/demo/sample.sql"
sqlite3 -bail "$TMP/target.db" <"$ROOT/demo/target.sql"

mkdir -p "$TMP/fb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$TMP/fb" -nolisten tcp 3>"$TMP/display" >"$TMP/xvfb.log" 2>&1 </dev/null &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
[ -s "$TMP/display" ] || fail "Xvfb did not start: $(cat "$TMP/xvfb.log")"
export DISPLAY=:$(head -n1 "$TMP/display")

mkdir -p "$TMP/home"
HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config XDG_DATA_HOME=$TMP/home/.local/share XDG_RUNTIME_DIR=$TMP/home \
QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$QM" >"$TMP/app.log" 2>&1 </dev/null &
APP_PID=$!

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
START=$(window "Start a task - Quernmill") || fail "no start dialog after the logon"
xdotool key Escape; sleep 0.5

table_exists() {
  [ "$(sqlite3 "$TMP/shop.db" "select count(*) from sqlite_master where name = '$1'" 2>>"$TMP/sqlite3.log")" = 1 ]
}
wait_table() {
  for _ in $(seq 100); do table_exists "$1" && return 0; sleep 0.1; done
  return 1
}

echo "run"
xdotool mousemove 600 300 click 1; sleep 0.3   # the main window takes the keys
xdotool key ctrl+n; sleep 1
type_text "create table drive_first as select count(*) as n from customers"
xdotool key F8
wait_table drive_first || fail "F8 did not run the statement"

echo "cancel"
xdotool key ctrl+a; sleep 0.2   # typing replaces the whole text
type_text "select count(*) from (with recursive c(x) as (select 1 union all select x + 1 from c) select x from c)"
xdotool key F8; sleep 1
# The query runs (the program spends CPU time) until Esc stops it.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$APP_PID/stat"; }
busy_ticks() { local a b; a=$(cpu_ticks); sleep 1; b=$(cpu_ticks); echo $((b - a)); }
[ "$(busy_ticks)" -ge 30 ] || fail "F8 did not start the query"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended during the query"
xdotool key Escape; sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended on the cancel"
[ "$(busy_ticks)" -lt 20 ] || fail "Esc did not stop the query"
xdotool key ctrl+a; sleep 0.2   # typing replaces the whole text
type_text "create table drive_after_cancel(a)"
xdotool key F8
wait_table drive_after_cancel || fail "after Esc the window did not run the next statement (still running?)"
# SHOT=FILE keeps the screen (XWD).
[ -z "${SHOT:-}" ] || cp -- "$TMP/fb/Xvfb_screen0" "$SHOT"
echo "drive-sql: OK (a statement ran on F8, an endless query stopped on Esc, the next statement ran)"
