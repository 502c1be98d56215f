#!/usr/bin/env bash
# Builds the Debian package from a build folder (cpack -G DEB) and checks it:
# the file list holds the program, the desktop entry, the icon, the AppStream
# metadata and the documentation; the control data has a Depends line that
# names the SQLite library; and the program of the unpacked package starts.
# With the source folder as third argument, also the man page and the bash
# completion when the sources hold them.
# Skipped (77) without cpack or dpkg-deb/dpkg-shlibdeps (dpkg-dev).
set -euo pipefail
BUILD=$1
OUT=$2
SOURCE=${3:-}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
[ -x "$BUILD/src/app/quernmill" ] || { echo "build the program first ($BUILD/src/app/quernmill is missing)"; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT"
# Gzip keeps the packing of a large (debug, sanitizer) program quick.
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$OUT" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$OUT/cpack.log" 2>&1 || {
  cat "$OUT/cpack.log"
  exit 1
}
shopt -s nullglob
debs=("$OUT"/quernmill_*.deb)
[ "${#debs[@]}" = 1 ] || { echo "expected one quernmill_*.deb in $OUT"; ls -la "$OUT"; cat "$OUT/cpack.log"; exit 1; }
DEB=${debs[0]}
echo "package: $DEB"

fail=0
contents=$(dpkg-deb -c "$DEB")
for path in ./usr/bin/quernmill \
            ./usr/share/applications/quernmill.desktop \
            ./usr/share/icons/hicolor/scalable/apps/quernmill.svg \
            ./usr/share/metainfo/io.github.brelvane.quernmill.metainfo.xml \
            ./usr/share/doc/quernmill/README.md \
            ./usr/share/doc/quernmill/support-services.md; do
  if ! printf '%s\n' "$contents" | awk '{print $6}' | grep -qxF "$path"; then
    echo "missing in the package: $path"
    fail=1
  fi
done
# The man page and the bash completion, once the sources have them.
source_has() {
  [ -n "$SOURCE" ] && [ -n "$(find "$SOURCE" \( -path "$SOURCE/build" -o -name node_modules -o -name .git \) -prune \
                                -o "$@" -type f -print -quit)" ]
}
if source_has -name 'quernmill.1*'; then
  printf '%s\n' "$contents" | awk '{print $6}' | grep -qE '^\./usr/share/man/man1/quernmill\.1(\.gz)?$' || {
    echo "missing in the package: the man page quernmill.1"
    fail=1
  }
fi
if source_has -path '*completion*'; then
  printf '%s\n' "$contents" | awk '{print $6}' | grep -qE '^\./usr/share/bash-completion/completions/quernmill$' || {
    echo "missing in the package: the bash completion"
    fail=1
  }
fi
# The program is executable.
printf '%s\n' "$contents" | awk '$6 == "./usr/bin/quernmill" {print $1}' | grep -q '^-rwxr-xr-x$' || {
  echo "./usr/bin/quernmill is not mode 0755"
  fail=1
}

info=$(dpkg-deb -I "$DEB")
echo "$info"
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
[ -n "$depends" ] || { echo "no Depends line"; fail=1; }
printf '%s\n' "$depends" | grep -q 'libsqlite3-0' || { echo "Depends does not name libsqlite3-0: $depends"; fail=1; }
printf '%s\n' "$info" | grep -q '^ Package: quernmill$' || { echo "package name is not quernmill"; fail=1; }

# The unpacked program starts and knows its version.
dpkg-deb -x "$DEB" "$OUT/root"
version=$("$OUT/root/usr/bin/quernmill" --version) || { echo "the packaged program does not start"; fail=1; }
echo "packaged program: $version"
exit "$fail"
