#!/bin/sh
# Refuses an include that runs up the engine's layers: a file in src/<layer>/ may include
# headers of its own layer and of the layers below it (docs/layers.md, whose table's first
# column is the order, lowest first). Usage: scripts/layer-check.sh [ROOT] (the project's
# folder by default)
set -u
cd "${1:-$(dirname "$0")/..}"
order=$(sed -n 's/^| `\([a-z]*\)` |.*/\1/p' docs/layers.md | tr '\n' ' ')
[ -n "$order" ] || { echo "layer-check: no layer table in docs/layers.md"; exit 1; }
rank() {
    i=0
    for l in $order; do
        [ "$l" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}
up=$(for layer in $order; do
    [ -d "src/$layer" ] || continue
    r=$(rank "$layer")
    grep -rHo '^#include "[a-z]*/[^"]*"' "src/$layer" | sed 's/:#include "/ /; s/"$//' |
        while read -r file header; do
            [ "$(rank "${header%%/*}")" -gt "$r" ] && echo "$file $header"
        done
done | sort -u)
# A folder of src/ that is no layer would escape the check.
stray=$(for d in src/*/; do
    d=${d#src/}; d=${d%/}
    [ "$(rank "$d")" -lt 0 ] && echo "src/$d"
done)
status=0
if [ -n "$up" ]; then
    echo "layer-check: these includes run up the layers (docs/layers.md); use a seam instead:"
    echo "$up" | sed 's/^/  /'
    status=1
fi
if [ -n "$stray" ]; then
    echo "layer-check: these folders are in no layer of docs/layers.md:"
    echo "$stray" | sed 's/^/  /'
    status=1
fi
[ $status -eq 0 ] && echo "layer-check: no include runs up the layers"
exit $status
