#!/usr/bin/env bash
# Drives the SQL window's export by real mouse and keyboard input on a
# virtual X display: logs on to the demo databases, opens an SQL window
# (Ctrl+N), runs a query (F8), opens Export, types the file name and starts
# the export with the dialog's keys, and checks the CSV's rows against what
# sqlite3 -csv -header writes for the same query.
#   scripts/drive-export.sh
# BUILD names the build folder (build/test by default), JOBS the build jobs.
# The one click (the navigator bar's Export) is placed for the program's own
# window sizes on a 1280x1024 screen with the default style and the DejaVu
# fonts. On a failure the screen is kept as an XWD image (view it with
# xwud -in FILE). Not part of the test suite.
NAME=drive-export
EXPORT_X=${EXPORT_X:-704}
EXPORT_Y=${EXPORT_Y:-319}
QUERY="select id, name, country, joined from customers order by id"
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

echo "export"
# the navigator bar's Export (the main window sits at the screen's corner)
xdotool mousemove "$EXPORT_X" "$EXPORT_Y" click 1; sleep 0.3
DLG=$(window "Export Result") || fail "no export dialog (Export at $EXPORT_X,$EXPORT_Y?)"
xdotool key alt+f; sleep 0.2
type_text "$TMP/out.csv"
xdotool key alt+e
for _ in $(seq 100); do [ -s "$TMP/out.csv" ] && break; sleep 0.1; done
[ -s "$TMP/out.csv" ] || fail "no CSV written"
sleep 0.5
# SHOT=FILE keeps the screen with the finished dialog (XWD).
[ -z "${SHOT:-}" ] || cp -- "$TMP/fb/Xvfb_screen0" "$SHOT"
xdotool key Escape; sleep 0.3

sqlite3 -csv -header "$TMP/shop.db" "$QUERY" >"$TMP/cli.csv"
# The two quote differently (sqlite3 also quotes fields with blanks): the
# rows are compared as Python's csv module reads them.
python3 - "$TMP/out.csv" "$TMP/cli.csv" <<'PY' || fail "the CSV holds other rows than sqlite3 -csv -header writes"
import csv, sys
rows = [list(csv.reader(open(f, newline="", encoding="utf-8"))) for f in sys.argv[1:]]
sys.exit(0 if rows[0] == rows[1] and len(rows[0]) > 1 else 1)
PY
echo "drive-export: OK ($(($(wc -l <"$TMP/out.csv") - 1)) rows, the same rows as sqlite3 -csv -header)"
