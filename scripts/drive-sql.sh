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
NAME=drive-sql
# The sqlite3 checks' own errors go beside a failure's report.
fail_extra() {
  echo "--- sqlite3"
  tail -n 3 -- "$TMP/sqlite3.log" || true
}
# shellcheck source=scripts/drive-lib.sh
source "$(dirname "$0")/drive-lib.sh"
logon_demo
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
