#!/usr/bin/env bash
# Writes the README's pictures of the desktop to docs/screenshots/: builds
# the desktop tests and runs the Screenshot* ones on a virtual X display
# (each fills its window from the demo databases and saves it as a PNG).
# Leak checks are off for this run: the X platform keeps its D-Bus buffers.
#   scripts/screenshots.sh
# BUILD names the build folder (build/test by default), JOBS the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
"$ROOT/scripts/apt-install.sh" xvfb xauth fonts-dejavu-core
BUILD=${BUILD:-$ROOT/build/test}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$BUILD" -j "${JOBS:-2}" --target test_ui test_wizard
OUT=$ROOT/docs/screenshots
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf -- "$TMP"' EXIT
# A private home: the pictures never show (or touch) the user's settings.
HOME=$TMP XDG_CONFIG_HOME=$TMP/.config XDG_DATA_HOME=$TMP/.local/share XDG_RUNTIME_DIR=$TMP \
QM_SCREENSHOT_DIR=$OUT QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    "$1/tests/ui/test_ui" --gtest_filter="Screenshot*" &&
    "$1/tests/wizard/test_wizard" --gtest_filter="Screenshot*"' sh "$BUILD"
ls -l "$OUT"
