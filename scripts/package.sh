#!/usr/bin/env bash
# Builds the Debian package of Quernmill: a Release build in build/package,
# then cpack -G DEB there. Prints the path of the .deb it made.
#   scripts/package.sh            build and package
#   sudo apt install ./build/package/quernmill_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
"$ROOT/scripts/apt-install.sh" build-essential cmake ninja-build pkg-config ccache dpkg-dev \
  libsqlite3-dev libpcre2-dev nettle-dev libssh-dev libcurl4-openssl-dev nlohmann-json3-dev \
  qt6-base-dev libqscintilla2-qt6-dev
BUILD=$ROOT/build/package
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target quernmill
(cd "$BUILD" && cpack -G DEB >/dev/null)
ls "$BUILD"/quernmill_*.deb
