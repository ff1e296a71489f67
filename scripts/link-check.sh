#!/bin/sh
# Refuses a call that runs up the engine's layers, read from the built libraries: each
# layer's library (BUILD/libkestrel_<layer>.a, docs/layers.md's order) may use only the
# symbols it defines itself or that a layer below it defines. Usage: scripts/link-check.sh BUILD
set -u
build=${1:?usage: scripts/link-check.sh BUILD}
cd "$(dirname "$0")/.."
order=$(sed -n 's/^| `\([a-z]*\)` |.*/\1/p' docs/layers.md | tr '\n' ' ')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rank=0
for layer in $order; do
    lib="$build/libkestrel_$layer.a"
    [ -f "$lib" ] || { echo "link-check: $lib is missing (build first)"; exit 1; }
    nm -C --defined-only "$lib" 2>/dev/null | awk -v r=$rank -v l=$layer 'NF >= 3 { $1 = ""; $2 = ""; sub(/^  /, ""); print r "\t" l "\t" $0 }' >>"$tmp/defined"
    nm -C -u "$lib" 2>/dev/null | awk -v r=$rank -v l=$layer '$1 == "U" { $1 = ""; sub(/^ /, ""); print r "\t" l "\t" $0 }' >>"$tmp/used"
    rank=$((rank + 1))
done
# A used symbol is fine when some layer at or below the user defines it; it runs up when
# the lowest layer that defines it is above the user.
awk -F'\t' 'NR == FNR { if (!($3 in low) || $1 < low[$3]) { low[$3] = $1; name[$3] = $2 } next }
            ($3 in low) && low[$3] > $1 { print "  " $2 " uses " $3 " of " name[$3] }' \
    "$tmp/defined" "$tmp/used" | sort -u >"$tmp/up"
if [ -s "$tmp/up" ]; then
    echo "link-check: these calls run up the layers (docs/layers.md):"
    cat "$tmp/up"
    exit 1
fi
echo "link-check: every layer's library uses only its own layer and those below"
