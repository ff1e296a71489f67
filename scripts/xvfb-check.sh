#!/bin/sh
# The SDL backend on a virtual X display, first bare and then under a window manager
# (openbox). On each: fullscreen at start covers the whole screen with the page scaled
# and letterboxed; Alt+Enter to the window and back leaves a window of the right size
# in the right place each time; after every switch the scripts read the pointer where
# it is, without it moving; a pointer outside the window or in a bar is outside the
# game area; SIGTERM ends the game normally (status 0); the page scaled by 1.6 is
# filtered, not sampled by nearest pixels. Last, the processor time the demo's title
# takes over 10 s fullscreen and 10 s in the window is printed (the goal: at most 10 %
# of a core, also without a graphics processor). xdotool sends the input and
# the pixels are read back from xwd screenshots: the fixture game tests/games/pointer
# shows what the scripts read as colours. Usage: scripts/xvfb-check.sh [BUILD_DIR]
set -u
build="${1:-build}"
kestrel="$build/kestrel"
compare="$build/shotcompare"
game="$build/games/pointer"
for tool in Xvfb xwd xdotool xwininfo xprop openbox; do
    command -v "$tool" >/dev/null 2>&1 || { echo "xvfb-check: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
for tool in "$kestrel" "$compare"; do
    [ -x "$tool" ] || { echo "xvfb-check: $tool is missing (make build builds it)"; exit 1; }
done
[ -d "$game/ScrBin" ] || { echo "xvfb-check: no fixture game at $game"; exit 1; }

# A screen taller than the page's shape: fullscreen shows bars above and below. The
# page is 1280x960 at (0, 32), 1.6 screen pixels to a page pixel.
SW=1280
SH=1024
PT=32

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-xvfb.XXXXXX")
chmod 700 "$work"
xpid=""
wmpid=""
kpid=""
desktop="bare X server"
cleanup() {
    [ -n "$kpid" ] && kill -KILL "$kpid" 2>/dev/null
    [ -n "$wmpid" ] && kill -TERM "$wmpid" 2>/dev/null
    [ -n "$xpid" ] && kill -TERM "$xpid" 2>/dev/null
    [ -n "$kpid$wmpid$xpid" ] && wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "xvfb-check ($desktop): $*"
    [ -s "$work/kestrel.log" ] && sed 's/^/  kestrel: /' "$work/kestrel.log"
    exit 1
}

# waitfor SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds. The
# checks leave what they saw in $seen for the failure message.
seen=""
waitfor() {
    limit=$(($1 * 10))
    what=$2
    shift 2
    n=0
    until "$@"; do
        n=$((n + 1))
        [ $n -gt $limit ] && fail "$what: saw $seen"
        if [ -n "$kpid" ] && ! kill -0 "$kpid" 2>/dev/null; then
            fail "kestrel ended before it was asked to"
        fi
        sleep 0.1
    done
}

# ---------------------------------------------------------------- what the screen shows
wid=""
find_window() {
    wid=$(xdotool search --name '^dada' 2>/dev/null | head -n 1)
    seen="no window"
    [ -n "$wid" ]
}

# The client area on the screen: gx gy gw gh. Looked for each time: making its
# renderer may make SDL create the window anew.
geometry() {
    find_window || return 1
    info=$(xwininfo -id "$wid" 2>/dev/null) || return 1
    gx=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
    gy=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
    gw=$(echo "$info" | sed -n 's/^ *Width: *//p')
    gh=$(echo "$info" | sed -n 's/^ *Height: *//p')
    [ -n "$gx" ] && [ -n "$gy" ] && [ -n "$gw" ] && [ -n "$gh" ]
}

is_fullscreen() {
    geometry || return 1
    seen="the window at $gx,$gy ${gw}x$gh"
    [ "$gx" -eq 0 ] && [ "$gy" -eq 0 ] && [ "$gw" -eq $SW ] && [ "$gh" -eq $SH ]
}

# Windowed: an 800x600 client area with its frame (the window manager's, if any)
# centred on the screen; cx cy is where the client area must be.
is_centred_window() {
    geometry || return 1
    set -- $(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
    l=${1:-0} r=${2:-0} t=${3:-0} b=${4:-0}
    cx=$(((SW - (800 + l + r)) / 2 + l))
    cy=$(((SH - (600 + t + b)) / 2 + t))
    seen="the window at $gx,$gy ${gw}x$gh with a frame of $l,$r,$t,$b (left, right, top, bottom)"
    [ "$gx" -eq $cx ] && [ "$gy" -eq $cy ] && [ "$gw" -eq 800 ] && [ "$gh" -eq 600 ]
}

# The same, still so a moment later: the window manager frames the window after it is
# shown, and in between it may pass through a place that looks right without a frame.
stays_centred_window() {
    is_centred_window || return 1
    sleep 0.3
    px=$cx py=$cy
    is_centred_window && [ $cx -eq $px ] && [ $cy -eq $py ]
}

is_window_at() {
    geometry || return 1
    seen="the window at $gx,$gy ${gw}x$gh"
    [ "$gx" -eq "$1" ] && [ "$gy" -eq "$2" ] && [ "$gw" -eq 800 ] && [ "$gh" -eq 600 ]
}

shot() { xwd -root -silent >"$work/shot.xwd" 2>/dev/null; }
pixel() { "$compare" --pixel "$work/shot.xwd" "$1" "$2"; }

# shows_page X Y W H: that rectangle of the screen shows the page (the headless run's,
# whose pointer sits at the page's middle), and outside it only black bars.
shows_page() {
    shot || return 1
    seen=$("$compare" "$work/shot.xwd" "$work/page.png" "$1" "$2" "$3" "$4" 2>&1) || return 1
    if [ "$3" -eq $SW ]; then
        for p in "0 0" "$((SW - 1)) $((PT - 1))" "0 $((SH - PT))" "$((SW - 1)) $((SH - 1))"; do
            c=$(pixel $p)
            seen="the bar at $p is $c"
            [ "$c" = 000000 ] || return 1
        done
    fi
}

# reads PX PY DECIDE: the scripts read the pointer at page (PX, PY) and the decide
# button (held) is seen or not (outside the game area nothing is). The page's top
# half shows the pointer as ((x + 2048) << 12) | (y + 2048), the bottom half green
# while the decide button is held, dark blue otherwise; ox oy is the page's place.
reads() {
    shot || return 1
    if [ "$mode" = fullscreen ]; then
        top=$(pixel 640 272) bottom=$(pixel 640 752)
    else
        top=$(pixel $((ox + 400)) $((oy + 150))) bottom=$(pixel $((ox + 400)) $((oy + 450)))
    fi
    [ -n "$top" ] && [ -n "$bottom" ] || return 1
    v=$((0x$top))
    x=$(((v >> 12) - 2048)) y=$(((v & 4095) - 2048))
    held=no
    [ "$bottom" = 00FF00 ] && held=yes
    seen="the scripts reading the pointer at ($x,$y), decide held: $held (bottom $bottom); the pointer at $(xdotool getmouselocation 2>/dev/null)"
    [ "$x" -eq "$1" ] && [ "$y" -eq "$2" ] && [ "$held" = "$3" ]
}

# Fullscreen, page rows 299 and 300 (the top and bottom halves' colours) meet at screen
# row 512; screen row 511 samples a fifth of the way into row 300: filtered, it shows
# neither half's colour.
filtered_edge() {
    shot || return 1
    above=$(pixel 640 505) edge=$(pixel 640 511) below=$(pixel 640 520)
    seen="rows 505, 511 and 520 of $above, $edge and $below"
    [ -n "$edge" ] && [ "$above" != "$below" ] && [ "$edge" != "$above" ] && [ "$edge" != "$below" ]
}

# The pointer must stay where it was put: the engine moves it only when a script asks.
pointer_at() {
    eval "$(xdotool getmouselocation --shell 2>/dev/null)"
    [ "${X:-}" -eq "$1" ] && [ "${Y:-}" -eq "$2" ] || fail "the pointer moved from $1,$2 to ${X:-?},${Y:-?}"
}

# Fullscreen: floor((screen - page origin) * page size / scaled size).
fs_x() { echo $(($1 * 800 / SW)); }
fs_y() { echo $((($1 - PT) * 600 / 960)); }

alt_enter() { xdotool key alt+Return; }

# ---------------------------------------------------------------- one desktop
run_desktop() {
    "$kestrel" --sdl "$game" >"$work/kestrel.log" 2>&1 &
    kpid=$!
    waitfor 10 "the game's window did not appear" find_window

    # Fullscreen at start: the whole screen, the page scaled between two bars.
    mode=fullscreen
    waitfor 5 "fullscreen at start does not cover the screen" is_fullscreen
    xdotool mousemove 640 512
    waitfor 5 "fullscreen at start does not show the page scaled and letterboxed" shows_page 0 $PT $SW 960
    waitfor 5 "fullscreen: the edge between the page's halves is not filtered" filtered_edge
    xdotool mousemove 800 512
    xdotool keydown Return
    waitfor 5 "fullscreen: the pointer at 800,512 (Return held)" reads 500 300 yes
    xdotool mousemove 640 10
    waitfor 5 "fullscreen: the pointer in the bar above (Return held)" reads 400 -14 no
    xdotool keyup Return
    xdotool mousemove 1279 991 mousedown 1
    waitfor 5 "fullscreen: the left button held at the page's last pixel" reads 799 599 yes
    xdotool mousemove 640 1010
    waitfor 5 "fullscreen: the left button held in the bar below" reads 400 611 no
    xdotool mouseup 1 mousemove 800 512
    waitfor 5 "fullscreen: the pointer at 800,512" reads 500 300 no

    # To the window, the pointer left where it was.
    alt_enter
    mode=window
    waitfor 5 "Alt+Enter to the window: not an 800x600 window centred on the screen" stays_centred_window
    ox=$cx oy=$cy
    pointer_at 800 512
    waitfor 5 "the window: the pointer not moved since fullscreen" reads $((800 - ox)) $((512 - oy)) no
    xdotool mousemove $((ox + 400)) $((oy + 300))
    waitfor 5 "the window does not show the page 1:1" shows_page $ox $oy 800 600
    xdotool mousemove $((ox + 599)) $((oy + 480)) keydown Return
    waitfor 5 "the window: the pointer at page 599,480 (Return held)" reads 599 480 yes
    xdotool mousemove $((ox + 900)) $((oy + 300))
    waitfor 5 "the window: the pointer right of the window (Return held)" reads 900 300 no
    xdotool mousemove $((ox + 599)) $((oy + 480))
    waitfor 5 "the window: the pointer back at page 599,480 (Return held)" reads 599 480 yes
    xdotool keyup Return

    # Back to fullscreen, the pointer still at page 599,480 of the window.
    alt_enter
    mode=fullscreen
    waitfor 5 "Alt+Enter back to fullscreen does not cover the screen" is_fullscreen
    pointer_at $((ox + 599)) $((oy + 480))
    waitfor 5 "fullscreen again: the pointer not moved since the window" \
        reads $(fs_x $((ox + 599))) $(fs_y $((oy + 480))) no
    xdotool mousemove 640 512
    waitfor 5 "fullscreen again does not show the page scaled and letterboxed" shows_page 0 $PT $SW 960

    # And to the window again: where it was.
    alt_enter
    mode=window
    waitfor 5 "Alt+Enter to the window again: not back at $ox,$oy" is_window_at $ox $oy
    pointer_at 640 512
    waitfor 5 "the window again: the pointer not moved since fullscreen" reads $((640 - ox)) $((512 - oy)) no

    kill -TERM "$kpid"
    n=0
    while kill -0 "$kpid" 2>/dev/null; do
        n=$((n + 1))
        [ $n -gt 100 ] && fail "kestrel did not end within 10 s of SIGTERM"
        sleep 0.1
    done
    wait "$kpid"
    status=$?
    kpid=""
    [ "$status" -eq 0 ] || fail "kestrel ended with status $status after SIGTERM"
    echo "xvfb-check ($desktop): fullscreen, the window and back, the pointer and SIGTERM as expected"
}

# ---------------------------------------------------------------- the two desktops
export XDG_RUNTIME_DIR="$work"  # the instance lock of this run only
# The page the window must show, from a headless run of the same game.
"$kestrel" --headless --frames 30 --screenshot "$work/page.png" "$game" >"$work/kestrel.log" 2>&1 ||
    fail "the headless run failed"

# No reset when the last client leaves: a client connecting meanwhile would be refused.
Xvfb -displayfd 3 -screen 0 ${SW}x${SH}x24 -wr -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
n=0
while [ ! -s "$work/display" ]; do
    n=$((n + 1))
    [ $n -gt 100 ] && fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
    kill -0 "$xpid" 2>/dev/null || fail "Xvfb ended: $(tail -n 3 "$work/xvfb.log")"
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
export SDL_VIDEODRIVER=x11
x_answers() {
    seen="no answer: $(tail -n 2 "$work/xvfb.log")"
    xprop -root >/dev/null 2>&1
}
waitfor 10 "the X server $DISPLAY does not answer" x_answers

run_desktop

desktop="openbox"
# Its own settings folders: the user's openbox settings (focus, placement) stay out of it.
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
    openbox >"$work/openbox.log" 2>&1 &
wmpid=$!
wm_ready() {
    seen="no window manager: $(tail -n 2 "$work/openbox.log")"
    kill -0 "$wmpid" 2>/dev/null && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
waitfor 10 "openbox did not start" wm_ready
run_desktop

# ---------------------------------------------------------------- the title's cost
# The demo's title (a sprite moving over the background, music) in a copy of the demo's
# folder, so that its global save stays out of the build.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$kpid/stat"; }
measure() {
    a=$(cpu_ticks)
    sleep 10
    b=$(cpu_ticks)
    echo "$(((b - a) * 1000 / (10 * $(getconf CLK_TCK)) / 10)).$(((b - a) * 1000 / (10 * $(getconf CLK_TCK)) % 10))"
}
if [ -d "$build/demo" ]; then
    desktop="the demo's title"
    cp -r "$build/demo" "$work/demo"
    "$kestrel" --sdl "$work/demo" >"$work/kestrel.log" 2>&1 &
    kpid=$!
    waitfor 10 "the demo's window did not appear" find_window
    waitfor 5 "the demo does not start fullscreen" is_fullscreen
    sleep 2
    full=$(measure)
    alt_enter
    waitfor 5 "Alt+Enter to the window: not an 800x600 window" stays_centred_window
    sleep 2
    window=$(measure)
    threads=$(ls "/proc/$kpid/task" | wc -l)
    kill -TERM "$kpid"
    wait "$kpid"
    kpid=""
    echo "xvfb-check: the demo's title takes $full % of a core fullscreen and $window % in the window ($threads threads; goal: at most 10 %)"
fi
