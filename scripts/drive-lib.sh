# Sourced (not run) by the scripts/drive-*.sh scripts, after they set NAME
# (their name in messages): builds the program, makes the demo databases
# ($TMP/shop.db, the source, and $TMP/target.db, an SQLite target with its
# tables), starts a virtual X display whose screen is mirrored into a file
# and the program in a private home (the run never shows or touches the
# user's settings), and gives the helpers below. A caller that wants more in
# a failure's report defines fail_extra. The clicks are placed for the
# program's own window sizes on a 1280x1024 screen with the default style and
# the DejaVu fonts. BUILD names the build folder (build/test by default),
# JOBS the build jobs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$PWD
"$ROOT/scripts/apt-install.sh" xvfb xdotool sqlite3 fonts-dejavu-core
BUILD=${BUILD:-$ROOT/build/test}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$BUILD" -j "${JOBS:-2}" --target quernmill
QM=$BUILD/src/app/quernmill
FAILED_SCREEN=$BUILD/$NAME-failure.xwd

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

# Says what failed, keeps the screen as an XWD image (view it with
# xwud -in FILE), shows the program's output and ends the script.
fail() {
  echo "$NAME: FAILED: $*" >&2
  cp -- "$TMP/fb/Xvfb_screen0" "$FAILED_SCREEN" 2>/dev/null && echo "the screen: $FAILED_SCREEN" >&2
  echo "--- program output" >&2
  cat -- "$TMP/app.log" >&2 || true
  if declare -F fail_extra >/dev/null; then fail_extra >&2 || true; fi
  exit 1
}

sqlite3 -bail "$TMP/shop.db" <"$ROOT/demo/sample.sql"
sqlite3 -bail "$TMP/target.db" <"$ROOT/demo/target.sql"

# A virtual display on a free number.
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

# The logon window: the demo source, then an SQLite target on the demo
# target file; Ok. LOGON is the logon window.
logon_demo() {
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
}
