#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for SECONDS.
#   scripts/fuzz.sh SECONDS [TARGET...]    (targets: Ini Session ... CmdLine)
# Prints one line per target: runs, CPU seconds and "ok" or the finding's
# file; exits 1 when any target found a crash, leak or time-out. Inputs that
# add coverage are kept in build/fuzz/corpus/<target>; copy the ones worth
# keeping (every finding, once fixed) into tests/fuzz/corpus/<target>.
# FUZZ_JOBS=2 runs two targets at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECS=${1:-}
if ! [[ "$SECS" =~ ^[0-9]+$ ]] || [ "$SECS" -lt 1 ]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
shift
ALL=(Ini Session Workspace Date Number DefinedValues TnsNames SqlSplit Maps CmdLine SelectSource)
TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=("${ALL[@]}")
JOBS=${FUZZ_JOBS:-1}

# clang and its libFuzzer runtime, from Debian.
"$ROOT/scripts/apt-install.sh" clang libclang-rt-14-dev cmake ninja-build pkg-config libsqlite3-dev libpcre2-dev \
  nettle-dev libssh-dev libcurl4-openssl-dev nlohmann-json3-dev

BUILD=$ROOT/build/fuzz
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF -DQM_SANITIZE=OFF -DQM_DESKTOP=OFF >/dev/null
cmake --build "$BUILD" -j "${BUILD_JOBS:-2}" --target "${TARGETS[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# Runs one target; writes its line to $BUILD/results/<target>.
run_one() {
  local t=$1
  local corpus=$BUILD/corpus/$t findings=$BUILD/findings/$t log=$BUILD/logs/$t.log times=$BUILD/logs/$t.time
  # Each target runs in a folder of its own: what an input makes it write
  # (a log or session file named by the input) stays out of the source tree.
  local work=$BUILD/work/$t
  mkdir -p "$corpus" "$findings" "$BUILD/logs" "$BUILD/results" "$work"
  local status=0
  local TIMEFORMAT='%U %S'
  { time env -C "$work" "$BUILD/tests/fuzz/fuzz_$t" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 \
      "$corpus" "$ROOT/tests/fuzz/corpus/$t" >"$log" 2>&1 || status=$?; } 2>"$times"
  local cpu runs artifact
  cpu=$(awk '{printf "%.1f", $1 + $2}' "$times")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "$t: ok, ${runs:-0} runs, ${cpu} s CPU" >"$BUILD/results/$t"
  else
    echo "$t: FINDING (status $status) ${artifact:-see $log}, ${runs:-?} runs, ${cpu} s CPU" >"$BUILD/results/$t"
  fi
}

rm -rf "$BUILD/results"
running=0
for t in "${TARGETS[@]}"; do
  if [ ! -x "$BUILD/tests/fuzz/fuzz_$t" ]; then
    echo "unknown target: $t (known: ${ALL[*]})" >&2
    exit 2
  fi
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

found=0
for t in "${TARGETS[@]}"; do
  line=$(cat "$BUILD/results/$t" 2>/dev/null || echo "$t: no result")
  echo "$line"
  [[ "$line" == "$t: ok"* ]] || found=1
done
exit $found
