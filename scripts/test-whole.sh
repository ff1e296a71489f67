#!/bin/sh
# Runs every test program whole, in one process, once in order and once shuffled, so
# that a test leaning on what an earlier test left behind is caught (ctest runs each
# test alone and cannot see it). The programs run side by side.
dir=${1:-build}
seed=${2:-$(date +%j)}
for t in "$dir"/test_*; do
    case "$t" in *.cmake|*.log) continue ;; esac
    [ -x "$t" ] || continue
    (
        "$t" --gtest_brief=1 >"$t.whole.log" 2>&1 ||
            echo "test-whole: $t failed run whole (see $t.whole.log)"
        "$t" --gtest_brief=1 --gtest_shuffle --gtest_random_seed="$seed" >"$t.shuffled.log" 2>&1 ||
            echo "test-whole: $t failed shuffled with seed $seed (see $t.shuffled.log)"
    ) >"$t.result" &
done
wait
fail=0
for r in "$dir"/test_*.result; do
    [ -s "$r" ] && { cat "$r"; fail=1; }
    rm -f "$r"
done
[ $fail -eq 0 ] && echo "test-whole: every test program passes whole and shuffled (seed $seed)"
exit $fail
