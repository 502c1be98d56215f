#!/usr/bin/env bash
# Drives the grid's Insert Row by real mouse and keyboard input on a virtual
# X display: logs on to the demo databases, opens an SQL window (Ctrl+N),
# runs a query on one table (F8), clicks into the grid, adds a row
# (Alt+Insert), types two of its values and moves to another row, which
# inserts it; then checks with sqlite3 that the table got exactly that row
# (its key given by the table) and that a refused row (Alt+Insert, a value
# for a NOT NULL column left empty) left nothing behind.
#   scripts/drive-insert.sh
# BUILD names the build folder (build/test by default), JOBS the build jobs.
# The one click (a cell of the grid) is placed for the program's own
# window sizes on a 1280x1024 screen with the default style and the DejaVu
# fonts. On a failure the screen is kept as an XWD image (view it with
# xwud -in FILE). Not part of the test suite.
NAME=drive-insert
CELL_X=${CELL_X:-450}
CELL_Y=${CELL_Y:-359}
QUERY="select id, name, country from customers order by id"
# shellcheck source=scripts/drive-lib.sh
source "$(dirname "$0")/drive-lib.sh"
logon_demo
START=$(window "Start a task - Quernmill") || fail "no start dialog after the logon"
xdotool key Escape; sleep 0.5

echo "query"
xdotool mousemove 600 300 click 1; sleep 0.3   # the main window takes the keys
xdotool key ctrl+n; sleep 1
type_text "$QUERY"
xdotool key F8; sleep 1

echo "insert"
BEFORE=$(sqlite3 "$TMP/shop.db" "select count(*) from customers")
xdotool mousemove "$CELL_X" "$CELL_Y" click 1; sleep 0.3   # a cell of the first row
xdotool key alt+Insert; sleep 0.5                         # a new row, its first cell current
xdotool key Right; sleep 0.2                              # name
type_text "Ada Lovelace"
xdotool key Tab; sleep 0.2                                # country
type_text "GB"
xdotool key Return; sleep 0.2
xdotool key Up; sleep 1                                   # another row: the row is inserted
# SHOT=FILE keeps the screen with the inserted row (XWD).
[ -z "${SHOT:-}" ] || cp -- "$TMP/fb/Xvfb_screen0" "$SHOT"
ROW=$(sqlite3 "$TMP/shop.db" "select id > 6, name, country, email is null from customers where name = 'Ada Lovelace'")
[ "$ROW" = "1|Ada Lovelace|GB|1" ] || fail "the table holds '$ROW' for the new row"
[ "$(sqlite3 "$TMP/shop.db" "select count(*) from customers")" = $((BEFORE + 1)) ] || fail "not exactly one row added"

echo "refused"
# A row the table refuses (name is NOT NULL): nothing is added.
xdotool key alt+Insert; sleep 0.5
xdotool key Right Right; sleep 0.2                        # country
type_text "NL"
xdotool key Return; sleep 0.2
xdotool key Up; sleep 1
[ "$(sqlite3 "$TMP/shop.db" "select count(*) from customers")" = $((BEFORE + 1)) ] || fail "a refused row was added"
echo "drive-insert: OK (one row inserted by the grid: $ROW; the refused one left nothing)"
