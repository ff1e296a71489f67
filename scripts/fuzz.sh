#!/bin/sh
# Runs every fuzz target in build folder $1 for $2 seconds, starting from its seed corpus,
# and prints the edges each reached.
# An input that runs longer than 10 s fails the run: a hang (a script tick that never
# ends, a parser loop) shows in a short run instead of stalling it.
# Each target runs in an empty folder of its own: a target that leaves anything there
# wrote outside its game folder, and fails the run. libFuzzer's crash, leak and timeout
# files go into the build folder.
set -e
root=$(pwd)
dir=$(cd "$1" && pwd); secs="${2:-10}"
# Libraries that keep allocations until the process ends are not the targets' leaks.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-fuzz-cwd-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for f in "$dir"/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f" | sed 's/^fuzz_//')
    seeds="$root/fuzz/corpus/$name"
    work="$dir/corpus/$name"
    mkdir -p "$work"
    set -- "$work"
    [ -d "$seeds" ] && set -- "$work" "$seeds"
    echo "fuzz: $name for ${secs}s"
    (cd "$scratch" && "$f" -max_total_time="$secs" -timeout=10 -print_final_stats=0 -artifact_prefix="$dir/" \
        "$@" 2>"$dir/$name.log") || { tail -n 40 "$dir/$name.log"; exit 1; }
    if [ -n "$(ls -A "$scratch")" ]; then
        echo "fuzz: $name wrote into the folder it ran in:"
        (cd "$scratch" && find . -mindepth 1 | cat -v)
        exit 1
    fi
    # libFuzzer's last "cov:" figure: the edges of the engine's code the inputs reached.
    edges=$(grep -o 'cov: [0-9]*' "$dir/$name.log" | tail -n 1 | cut -d' ' -f2)
    echo "fuzz: $name reached ${edges:-no} edges"
done
