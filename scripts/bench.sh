#!/bin/sh
# Runs every benchmark program in build folder $1 and prints its table.
set -e
dir="$1"
found=0
for b in "$dir"/bench_*; do
    [ -x "$b" ] || continue
    found=1
    echo "== $(basename "$b" | sed 's/^bench_//')"
    "$b" --benchmark_counters_tabular=true
done
[ "$found" = 1 ] || echo "bench: no benchmarks built yet"
