#!/bin/sh
# Refuses an include that runs up the engine's layers (docs/layers.md): a file in
# src/<layer>/ may include headers of its own layer and of the layers below it. The
# upward includes that stand today are listed in docs/layer-debt.txt ("file header" a
# line); the check fails on any other, and on a listed one that is gone (so the list
# only shrinks). Usage: scripts/layer-check.sh [ROOT] (the project's folder by default)
set -u
cd "${1:-$(dirname "$0")/..}"
# The layers, lowest first: the first column of the table in docs/layers.md.
order=$(sed -n 's/^| `\([a-z]*\)` |.*/\1/p' docs/layers.md | tr '\n' ' ')
[ -n "$order" ] || { echo "layer-check: no layer table in docs/layers.md"; exit 1; }
debt=docs/layer-debt.txt
rank() {
    i=0
    for l in $order; do
        [ "$l" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}
found=$(mktemp)
trap 'rm -f "$found"' EXIT
for layer in $order; do
    r=$(rank "$layer")
    [ -d "src/$layer" ] || continue
    grep -rHo '^#include "[a-z]*/[^"]*"' "src/$layer" | sed 's/:#include "/ /; s/"$//' |
        while read -r file header; do
            hr=$(rank "${header%%/*}")
            [ "$hr" -gt "$r" ] && echo "$file $header"
        done
done | sort -u >"$found"
status=0
new=$(grep -vxF -f "$debt" "$found")
if [ -n "$new" ]; then
    echo "layer-check: these includes run up the layers (docs/layers.md); use a seam instead:"
    echo "$new" | sed 's/^/  /'
    status=1
fi
gone=$(grep -v '^#' "$debt" | grep -v '^$' | grep -vxF -f "$found")
if [ -n "$gone" ]; then
    echo "layer-check: these upward includes are gone; take them off $debt:"
    echo "$gone" | sed 's/^/  /'
    status=1
fi
[ $status -eq 0 ] && echo "layer-check: no new include runs up the layers ($(grep -c . "$found") known ones left in $debt)"
exit $status
