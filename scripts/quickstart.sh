#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Quernmill and runs the demo or the tests.
#   scripts/quickstart.sh demo   release build, then the demo migration
#   scripts/quickstart.sh test   sanitizer build, then every test through CTest
# Both are idempotent: packages already present are not installed again and
# the builds are incremental.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MODE=${1:-}
case "$MODE" in demo|test) ;; *) echo "usage: $0 demo|test" >&2; exit 2 ;; esac

PACKAGES=(build-essential cmake ninja-build pkg-config ccache
          libsqlite3-dev sqlite3 libpcre2-dev nettle-dev libssh-dev
          libcurl4-openssl-dev nlohmann-json3-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev openssh-server
          qt6-base-dev libqscintilla2-qt6-dev)
# The tests also check generated Oracle SQL with an independent grammar (an
# npm package installed into tests/sqlgrammar from its lock file).
# A node and npm already on the machine (from any source) are used as they are.
# The man page test renders quernmill.1 with groff; the package tests build
# the .deb (dpkg-dev) and validate the desktop entry and the AppStream metadata.
if [ "$MODE" = test ]; then
  PACKAGES+=(groff-base dpkg-dev desktop-file-utils appstream locales)
  command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
  command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
fi

"$ROOT/scripts/apt-install.sh" "${PACKAGES[@]}"

# Tests read numbers under a comma-decimal locale: generate de_DE.UTF-8 once.
if [ "$MODE" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: de_DE.UTF-8 could not be generated; the locale tests are skipped"
fi

JOBS=$(nproc)
if [ "$MODE" = demo ]; then
  BUILD=$ROOT/build/release
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j "$JOBS" --target quernmill
  if [ -x "$ROOT/demo/run.sh" ]; then
    exec "$ROOT/demo/run.sh" "$BUILD/src/app/quernmill"
  fi
  exec "$BUILD/src/app/quernmill" --version
fi

GRAMMAR=$ROOT/tests/sqlgrammar
if ! cmp -s "$GRAMMAR/package-lock.json" "$GRAMMAR/node_modules/.quernmill-lock.json"; then
  (cd "$GRAMMAR" && npm ci --no-audit --no-fund --loglevel=error &&
   cp package-lock.json node_modules/.quernmill-lock.json)
fi

BUILD=$ROOT/build/test
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
cd "$BUILD"
exec ctest --output-on-failure -j "$JOBS"
