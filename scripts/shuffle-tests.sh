#!/usr/bin/env bash
# Runs every test program of a build once more in a random order, twice
# over (--gtest_shuffle --gtest_repeat=2), so that a test that depends on
# another's leftovers, or fails when run again in the same process, fails
# here. Two programs run at a time.
#   scripts/shuffle-tests.sh [BUILD_DIR]     (default build/test)
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/test}
export QM_TEST_BINARY_DIR=$PWD/$BUILD QM_SOURCE_DIR=$PWD
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mapfile -t PROGRAMS < <(find "$BUILD/tests" -maxdepth 3 -type f -name 'test_*' -perm -u+x | sort)
LOGS=$(mktemp -d)
# LeakSanitizer's own thread that stops the others for the leak check at
# exit sometimes crashes ("Tracer caught signal 11"): no leak is reported and
# no test failed, so the program runs once more; anything else fails.
tracer_crash() { # LOG
  grep -q '^Tracer caught signal' "$1" && grep -q 'LeakSanitizer has encountered a fatal error' "$1" &&
    ! grep -q 'ERROR: LeakSanitizer: detected memory leaks\|\[  FAILED  \]' "$1"
}
run() { # PROGRAM
  local name attempt; name=$(basename "$1")
  for attempt in 1 2; do
    if (cd "$(dirname "$1")" && "./$name" --gtest_shuffle --gtest_repeat=2 --gtest_brief=1) >"$LOGS/$name.log" 2>&1; then
      echo "shuffled: $name ok"; return 0
    fi
    if [ "$attempt" = 1 ] && tracer_crash "$LOGS/$name.log"; then
      echo "shuffled: $name: the leak checker's tracer crashed at exit (every test passed); once more"
      continue
    fi
    break
  done
  echo "shuffled: $name FAILED"; tail -40 "$LOGS/$name.log"; return 1
}
export -f run tracer_crash; export LOGS
printf '%s\n' "${PROGRAMS[@]}" | xargs -P 2 -I{} bash -c 'run "$@"' _ {}
status=$?
rm -rf "$LOGS"
exit $status
