#!/bin/sh
# The layer check on a copy of the sources: it passes as they stand, and refuses an include
# that runs up (platform reaching the application) once one is planted.
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/docs"
cp -R "$here/src" "$tmp/src"
cp "$here/docs/layers.md" "$tmp/docs/"
"$here/scripts/layer-check.sh" "$tmp" >"$tmp/out" || { echo "the check fails on the sources as they stand:"; cat "$tmp/out"; exit 1; }
printf '#include "app/entry.h"\n' >>"$tmp/src/platform/hostfs.cpp"
if "$here/scripts/layer-check.sh" "$tmp" >"$tmp/out"; then
    echo "the check let an include from platform to app through"
    exit 1
fi
grep -q "src/platform/hostfs.cpp app/entry.h" "$tmp/out" || { echo "the check did not name the planted include:"; cat "$tmp/out"; exit 1; }
echo "layer-check-test: the check passes on the sources and refuses a planted include"
