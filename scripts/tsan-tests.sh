#!/usr/bin/env bash
# Builds the test programs that run threads with ThreadSanitizer
# (QM_SANITIZE=thread) and runs their threaded tests: the log appenders,
# the stop signal, the SSH tunnel, the runs whose items run at once (the
# program they start is built with ThreadSanitizer too, and a race there
# ends it with another exit status; and the window's run of them, without
# its widgets) and the array writes whose batches run while the next rows
# are read. Only these, to keep the run short;
# any data race fails it. The SQL window's worker is not among them: the
# system's Qt is not built for ThreadSanitizer, so its own locks are
# invisible and every run reports races inside Qt's thread pool.
#   scripts/tsan-tests.sh [BUILD_DIR]     (default build/tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/tsan}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=thread -DQM_BUILD_TESTS=ON >/dev/null
# program|gtest filter
RUNS=(
  "log/test_log|*"
  "access/test_access|*Stop*:WriteTurn.*"
  "db/test_db|SshdFixture.*"
  "e2e/test_e2e|ParallelItems.*:Unattended.AStopWhileABatchRuns*"
  "pipeline/test_pipeline|ArrayEquivalence.*:ArrayWrite*"
  "session/test_session|Run.TablesAtOnce*"
)
TARGETS=()
for r in "${RUNS[@]}"; do
  program=${r%%|*}
  TARGETS+=("$(basename "$program")")
done
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"
export QM_TEST_BINARY_DIR=$PWD/$BUILD QM_SOURCE_DIR=$PWD
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for r in "${RUNS[@]}"; do
  program=${r%%|*} filter=${r#*|}
  if (cd "$BUILD/tests/$(dirname "$program")" && "./$(basename "$program")" --gtest_filter="$filter" --gtest_brief=1); then
    echo "tsan: $program ok"
  else
    echo "tsan: $program FAILED"; status=1
  fi
done
exit $status
