#!/bin/sh
# Runs every fuzz target in build folder $1 for $2 seconds, starting from its seed corpus,
# and prints the edges each reached.
# An input that runs longer than 10 s fails the run: a hang (a script tick that never
# ends, a parser loop) shows in a short run instead of stalling it.
set -e
dir="$1"; secs="${2:-10}"
# Libraries that keep allocations until the process ends are not the targets' leaks.
export LSAN_OPTIONS="suppressions=$(pwd)/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for f in "$dir"/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f" | sed 's/^fuzz_//')
    seeds="fuzz/corpus/$name"
    work="$dir/corpus/$name"
    mkdir -p "$work"
    echo "fuzz: $name for ${secs}s"
    if [ -d "$seeds" ]; then
        "$f" -max_total_time="$secs" -timeout=10 -print_final_stats=0 "$work" "$seeds" 2>"$dir/$name.log" || { tail -n 40 "$dir/$name.log"; exit 1; }
    else
        "$f" -max_total_time="$secs" -timeout=10 "$work" 2>"$dir/$name.log" || { tail -n 40 "$dir/$name.log"; exit 1; }
    fi
    # libFuzzer's last "cov:" figure: the edges of the engine's code the inputs reached.
    edges=$(grep -o 'cov: [0-9]*' "$dir/$name.log" | tail -n 1 | cut -d' ' -f2)
    echo "fuzz: $name reached ${edges:-no} edges"
done
