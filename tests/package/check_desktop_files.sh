#!/usr/bin/env bash
# Validates the desktop entry (desktop-file-validate) and the AppStream
# metadata (appstreamcli, without network); skipped (77) when neither tool
# is installed.
set -u
DIR=$1
checked=0 failed=0
if command -v desktop-file-validate >/dev/null 2>&1; then
  checked=1
  out=$(desktop-file-validate "$DIR/quernmill.desktop" 2>&1) || failed=1
  # Hints are not errors; anything else it prints is.
  if [ -n "$(printf '%s\n' "$out" | grep -v 'hint:' | grep -v '^$')" ]; then echo "$out"; failed=1; fi
fi
if command -v appstreamcli >/dev/null 2>&1; then
  checked=1
  appstreamcli validate --no-net "$DIR"/*.metainfo.xml || failed=1
fi
[ "$checked" = 1 ] || { echo "neither desktop-file-validate nor appstreamcli is installed"; exit 77; }
exit "$failed"
