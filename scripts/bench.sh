#!/bin/sh
# Runs every benchmark program in build folder $1 and prints its table, then the
# start-up time of the one-line fixture game and of the demo to their first frame
# headless (--frames 1, the median of 10 runs) beside a bare process start.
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

# median_us COMMAND...: the median wall time of 10 runs in microseconds.
median_us() {
    for i in 1 2 3 4 5 6 7 8 9 10; do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s%N)
        echo $(((e - s) / 1000))
    done | sort -n | sed -n '5,6p' | awk '{ s += $1 } END { printf "%d\n", s / 2 }'
}
ms() { awk -v u="$1" 'BEGIN { printf "%.1f ms", u / 1000 }'; }
kestrel="$dir/kestrel"
if [ -x "$kestrel" ]; then
    echo "== start-up (to the first frame headless, median of 10)"
    run=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench.XXXXXX")
    bare=$(median_us /bin/true)
    printf "%-28s %12s %12s %8s\n" "engine / peer" "engine" "peer" "ratio"
    for game in games/hello demo; do
        [ -d "$dir/$game" ] || continue
        # A copy, so that the runs' global saves stay out of the build.
        rm -rf "$run/game"
        cp -r "$dir/$game" "$run/game"
        t=$(XDG_RUNTIME_DIR="$run" median_us "$kestrel" --headless --frames 1 "$run/game")
        printf "%-28s %12s %12s %8.1f\n" "$game / /bin/true" "$(ms "$t")" "$(ms "$bare")" \
            "$(awk -v a="$t" -v b="$bare" 'BEGIN { print (b > 0 ? a / b : 0) }')"
    done
    rm -rf "$run"
fi
