#!/bin/sh
# A short run of the SDL backend on a virtual X display: the window must show the
# same pixels as the headless screen of the same game, and SIGTERM must end the game
# normally (status 0). Usage: scripts/xvfb-check.sh [BUILD_DIR]
set -u
build="${1:-build}"
kestrel="$build/kestrel"
compare="$build/shotcompare"
for tool in Xvfb xwd "$kestrel" "$compare"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "xvfb-check: $tool is missing"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-xvfb.XXXXXX")
xpid=""
kpid=""
cleanup() {
    [ -n "$kpid" ] && kill -KILL "$kpid" 2>/dev/null
    [ -n "$xpid" ] && kill -TERM "$xpid" 2>/dev/null
    [ -n "$xpid" ] && wait "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "xvfb-check: $*"
    [ -s "$work/kestrel.log" ] && sed 's/^/  kestrel: /' "$work/kestrel.log"
    exit 1
}

# A display of exactly the page's size: windowed or fullscreen (global flag 21), the
# page covers it 1:1. The white root shows through wherever the window does not draw.
Xvfb -displayfd 3 -screen 0 800x600x24 -wr -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
i=0
while [ ! -s "$work/display" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
    kill -0 "$xpid" 2>/dev/null || fail "Xvfb ended: $(tail -n 3 "$work/xvfb.log")"
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
export SDL_VIDEODRIVER=x11
export XDG_RUNTIME_DIR="$work"  # the instance lock of this run only
chmod 700 "$work"

# A game whose start script only waits: the page stays as the first frame left it.
game="$(dirname "$kestrel")/games/idle"
[ -d "$game/ScrBin" ] || fail "no fixture game at $game"
"$kestrel" --headless --frames 30 --screenshot "$work/page.png" "$game" >"$work/kestrel.log" 2>&1 ||
    fail "the headless run failed"

"$kestrel" --sdl "$game" >"$work/kestrel.log" 2>&1 &
kpid=$!
matched=""
i=0
while [ $i -lt 40 ]; do
    i=$((i + 1))
    sleep 0.25
    kill -0 "$kpid" 2>/dev/null || fail "kestrel ended before it was asked to"
    xwd -root -silent >"$work/shot.xwd" 2>/dev/null || continue
    if "$compare" "$work/shot.xwd" "$work/page.png" >"$work/compare.log" 2>&1; then
        matched=1
        break
    fi
done
[ -n "$matched" ] || fail "the window never showed the headless screen: $(cat "$work/compare.log")"
cat "$work/compare.log"

kill -TERM "$kpid"
i=0
while kill -0 "$kpid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "kestrel did not end within 10 s of SIGTERM"
    sleep 0.1
done
wait "$kpid"
status=$?
kpid=""
[ "$status" -eq 0 ] || fail "kestrel ended with status $status after SIGTERM"
echo "xvfb-check: the window showed the headless screen and SIGTERM ended the game normally"
