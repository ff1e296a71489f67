#!/bin/sh
# The SDL backend on a virtual X display, first bare and then under a window manager
# (openbox). On each: fullscreen at start covers the whole screen with the page scaled
# and letterboxed; Alt+Enter to the window and back leaves a window of the right size
# in the right place each time; after every switch the scripts read the pointer where
# it is, without it moving; a pointer outside the window or in a bar is outside the
# game area; SIGTERM ends the game normally (status 0); SIGHUP, SIGTERM and SIGINT sent
# to a game in a window in the middle of a save end it normally with the save file whole
# and none left half-written, and one ignored at the start stays ignored (the test
# program's WindowSignals tests); the page scaled by 1.6 is filtered, not sampled by
# nearest pixels. Then the demo is played in the window under
# openbox with fast clicks: each must act once, and a screen that closes must leave
# nothing painted (see "the demo played"). Last, the processor time the demo's title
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
tests="$build/test_platform"
for tool in "$kestrel" "$compare" "$tests"; do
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

    # A game saving at every tick, ended by each signal in the middle of its saves.
    KESTREL_WINDOW_TESTS=1 "$tests" --gtest_filter='WindowSignals.*' >"$work/signals.log" 2>&1 ||
        fail "a signal in the middle of a save: $(grep -E 'Failure|signal|status|ended' "$work/signals.log")"
    echo "xvfb-check ($desktop): fullscreen, the window and back, the pointer, SIGTERM, and SIGHUP, SIGTERM and SIGINT during a save as expected"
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

# ---------------------------------------------------------------- the demo played
# The demo in the window under openbox, played as a player would with fast clicks (press
# and release within one tick, as xdotool's click or a touchpad's tap): the title, every
# item of the settings, the story's pages to the choice, a save there and the save
# screen cancelled, the title and the saved page loaded from it, then the route to its
# ending and back to the title. Each click must act once (only on the menu it was made
# on), and a screen that closes must leave nothing painted: the window is read at the
# places of the demo's layout and compared with headless runs of the same states, each
# on a fresh copy of the demo's folder (no global save: fullscreen at start, the
# settings' first levels). Coordinates are the page's (the window shows it 1:1).

# ref NAME FRAMES: a headless run of its own copy of the demo for FRAMES frames, fed the
# input lines of $work/NAME.txt; the screen of its last frame in $work/NAME.png.
ref() {
    cp -r "$build/demo" "$work/ref-$1"
    "$kestrel" --headless --frames "$2" --input "$work/$1.txt" --screenshot "$work/$1.png" "$work/ref-$1" \
        >"$work/$1.log" 2>&1 &
    refpids="$refpids $!"
}
# The input lines of "start" clicked on the title at tick 100, then the clicks that end
# the first PAGES pages, 130 ticks apart, the pointer at 200,300 (on no button) between
# them; page 8's click takes the choice's item 1.
story_lines() {
    printf '%s\n' "2 move 400 362" "100 button down left" "101 button up left" "106 move 200 300"
    k=1
    while [ $k -le "$1" ]; do
        [ $k -eq 8 ] && echo "1134 move 580 220"
        printf '%s\n' "$((100 + 130 * k)) button down left" "$((101 + 130 * k)) button up left"
        [ $k -eq 8 ] && echo "1146 move 200 300"
        k=$((k + 1))
    done
}
# read_pages FROM TO: the window shows page FROM of the story, then after each click
# the next page up to TO: line 1 of its text as the headless run shows it (a page's
# text is out 40 ticks after it starts; the clicks come a second apart).
read_pages() {
    k=$1
    while [ $k -le "$2" ]; do
        [ $k -gt "$1" ] && { sleep 1; xdotool click 1; }
        waitfor 10 "page $k of the story (line 1 of its text)" shows page$k 150 445 620 47
        k=$((k + 1))
    done
}

# The window's pixel at page X Y, as RRGGBB.
at() { "$compare" --pixel "$work/shot.xwd" $((ox + $1)) $((oy + $2)); }
# is_colour X Y RRGGBB: the pixel at page X Y is that colour.
is_colour() {
    shot || return 1
    c=$(at "$1" "$2")
    seen="$c at page $1,$2"
    [ "$c" = "$3" ]
}
# shows NAME [X Y W H]: the window shows that rectangle of the reference (all of it by default).
shows() {
    shot || return 1
    seen=$("$compare" --at $ox $oy "$work/shot.xwd" "$work/$1.png" "${2:-0}" "${3:-0}" "${4:-800}" "${5:-600}" 2>&1)
}
# tap X Y LIT_X LIT_Y LIT: the pointer to page X Y, there until the item under it shows
# lit (the pixel at LIT_X LIT_Y of colour LIT), then a fast click.
tap() {
    xdotool mousemove $((ox + $1)) $((oy + $2))
    waitfor 10 "the item at page $1,$2 does not light under the pointer" is_colour "$3" "$4" "$5"
    xdotool click 1
}
# The settings screen's rows: the level of each (0 to 5 lit blocks), as "a b c d e".
levels() {
    shot || return 1
    points=""
    r=0
    while [ $r -lt 5 ]; do
        i=0
        while [ $i -lt 5 ]; do
            points="$points $((ox + 436 + 38 * i)) $((oy + 152 + 64 * r))"
            i=$((i + 1))
        done
        r=$((r + 1))
    done
    "$compare" --pixel "$work/shot.xwd" $points | awk '
        { n += $1 == "FFD878" }
        NR % 5 == 0 { out = out (out == "" ? "" : " ") n; n = 0 }
        END { print out }'
}
shows_levels() {
    l=$(levels) || return 1
    seen="the settings' levels $l"
    [ "$l" = "$1" ]
}
# The level stays so a moment later (a second action of the click comes within a tick).
keeps_levels() {
    shows_levels "$1" || return 1
    sleep 0.2
    shows_levels "$1"
}
# The save or load screen's slot N (1 to 4): its thumbnail black (empty) or not.
slot_thumbnail() {
    shot || return 1
    c=$(at $((110 + 370 * (($1 - 1) % 2))) $((205 + 180 * (($1 - 1) / 2))))
    seen="slot $1's thumbnail $c"
    if [ "$2" = empty ]; then [ "$c" = 000000 ]; else [ "$c" != 000000 ] && [ "$c" != 1C2650 ]; fi
}
saved_slots() {
    slot_thumbnail 1 empty && slot_thumbnail 2 saved && slot_thumbnail 3 empty
}
running_a_while() {
    sleep 1.5
    kill -0 "$kpid" 2>/dev/null || fail "$1"
}

has_focus() {
    find_window || return 1
    f=$(xdotool getwindowfocus 2>/dev/null)
    seen="the focus on window $f, the game's $wid"
    [ "$f" = "$wid" ]
}
# shows_page_fs NAME: fullscreen, the screen shows the reference scaled and letterboxed.
shows_page_fs() {
    shot || return 1
    seen=$("$compare" "$work/shot.xwd" "$work/$1.png" 0 $PT $SW 960 2>&1)
}

play_demo() {
    desktop="the demo played in the window"
    # The references, beside each other: the title with the pointer on "quit" and on no
    # item; page 1 to 7 and the choice with item 1 under the pointer.
    refpids=""
    echo "2 move 400 522" >"$work/title_quit.txt"
    ref title_quit 150
    echo "2 move 734 574" >"$work/title_plain.txt"
    ref title_plain 150
    # Page k's text is out well before its reference's last frame. The ending's card
    # comes when its movie (4 s) is over.
    k=1
    while [ $k -le 11 ]; do
        story_lines $((k - 1)) >"$work/page$k.txt"
        [ $k -eq 8 ] && echo "1016 move 585 205" >>"$work/page$k.txt"
        ref page$k $((100 + 130 * (k - 1) + 120))
        k=$((k + 1))
    done
    story_lines 11 >"$work/card.txt"
    ref card 1900
    for p in $refpids; do wait "$p" || fail "a headless run of the demo failed: $(cat "$work"/*.log)"; done

    cp -r "$build/demo" "$work/play"
    "$kestrel" --sdl "$work/play" >"$work/kestrel.log" 2>&1 &
    kpid=$!
    waitfor 10 "the demo's window did not appear" find_window
    waitfor 10 "the demo does not start fullscreen" is_fullscreen
    waitfor 10 "the demo's window does not get the focus" has_focus
    # Alt+Enter once the title is drawn; again while the game still shows fullscreen (a
    # key that came before the game looked at its input).
    xdotool mousemove $((734 * SW / 800)) $((PT + 574 * 960 / 600))
    waitfor 10 "the demo's title is not shown fullscreen" shows_page_fs title_plain
    n=0
    until alt_enter && sleep 1 && ! is_fullscreen; do
        n=$((n + 1))
        [ $n -gt 5 ] && fail "Alt+Enter does not take the demo to the window: saw $seen"
    done
    waitfor 10 "Alt+Enter to the window: not an 800x600 window centred on the screen" stays_centred_window
    ox=$cx oy=$cy

    # The title's "settings": the settings screen, no item of it changed by the click
    # (the pointer lies on none of them), the window as it was. The first second after
    # the switch ignores clicks: "settings" is clicked again until the screen opens.
    xdotool mousemove $((ox + 400)) $((oy + 470))
    waitfor 10 "the title's \"settings\" does not light under the pointer" is_colour 282 450 DCE4FF
    n=0
    while :; do
        xdotool click 1
        m=0
        while [ $m -lt 20 ] && ! shows_levels "4 4 5 3 3"; do
            sleep 0.1
            m=$((m + 1))
        done
        [ $m -lt 20 ] && break
        n=$((n + 1))
        [ $n -gt 10 ] && fail "the title's \"settings\" does not open the settings: saw $seen"
        is_colour 282 450 DCE4FF || fail "a fast click on the title's \"settings\": not the settings as they were, nor the title: saw $seen"
    done
    waitfor 5 "the settings screen, opened by a fast click" keeps_levels "4 4 5 3 3"
    is_window_at $ox $oy || fail "the window after a fast click on \"settings\": $seen"

    # Every "<" and ">" once: each steps its row by one level, once.
    expect="3 4 5 3 3 | 4 4 5 3 3 | 4 3 5 3 3 | 4 4 5 3 3 | 4 4 4 3 3 | 4 4 5 3 3 | 4 4 5 2 3 | 4 4 5 3 3 | 4 4 5 3 2 | 4 4 5 3 3"
    r=0
    while [ $r -lt 5 ]; do
        for x in 382 662; do
            l=$(echo "$expect" | cut -d'|' -f1 | sed 's/ *$//')
            expect=$(echo "$expect" | cut -s -d'|' -f2- | sed 's/^ *//')
            tap $x $((152 + 64 * r)) $((x - 20)) $((132 + 64 * r)) 3A4C8C
            waitfor 5 "a fast click on the settings' arrow at $x,$((152 + 64 * r)): not one step" keeps_levels "$l"
        done
        r=$((r + 1))
    done

    # "Back": the title, nothing of the settings left on it, and the game goes on (the
    # title's "quit" lies under the pointer).
    tap 400 522 332 502 DCE4FF
    waitfor 5 "the title after the settings' \"back\"" shows title_quit
    running_a_while "a fast click on the settings' \"back\" ended the game"
    shows title_quit || fail "the title a moment after the settings' \"back\": $seen"

    # "Start", then each click shows the next page, up to the choice.
    tap 400 362 282 342 DCE4FF
    sleep 0.3
    xdotool mousemove $((ox + 200)) $((oy + 300))
    read_pages 1 8
    # Item 1 of the choice under the pointer: the page as the headless run shows it.
    xdotool mousemove $((ox + 585)) $((oy + 205))
    waitfor 10 "the choice" shows page8

    # "Save" on the window's bar; slot 2 saves the page; a right click cancels the
    # screen: the choice as it was, none of the save screen's rows left.
    tap 518 574 488 564 DCE4FF
    waitfor 5 "the save screen from the bar's \"save\"" slot_thumbnail 2 empty
    tap 585 205 412 132 2E3E78
    waitfor 5 "slot 2 after a fast click on it" slot_thumbnail 2 saved
    xdotool click 3
    waitfor 5 "the choice after the save screen is cancelled" shows page8
    running_a_while "the game ended after the save screen"
    shows page8 || fail "the choice a moment after the save screen: $seen"

    # "Title" on the bar: the title, nothing of the page left.
    tap 734 574 704 564 DCE4FF
    waitfor 5 "the title from the bar's \"title\"" shows title_plain

    # "Continue": the load screen with slot 2 saved; its click loads the choice, whose
    # item 1 (under the pointer) the click does not also take.
    tap 400 416 282 396 DCE4FF
    waitfor 5 "the load screen from the title's \"continue\"" saved_slots
    tap 585 205 412 132 2E3E78
    waitfor 10 "the choice loaded from slot 2" shows page8
    running_a_while "the game ended after the load"
    shows page8 || fail "the loaded choice a moment later (a fast click on the slot took an item?): $seen"

    # The choice's item 1 and its route's pages; the ending's movie, which ends by itself
    # (there is no sound device here, so its pictures alone end it), then its card as the
    # headless run shows it when the movie is over: nothing of the story or the movie left
    # on it. A click on the card: the title again.
    tap 580 220 392 192 2E3E78
    sleep 0.3
    xdotool mousemove $((ox + 200)) $((oy + 300))
    read_pages 9 11
    sleep 1
    xdotool click 1
    waitfor 15 "the ending's card after its movie, untouched" shows card
    xdotool click 1
    waitfor 10 "the title after the ending's card" shows title_plain
    is_window_at $ox $oy || fail "the window at the end: $seen"

    kill -TERM "$kpid"
    wait "$kpid"
    status=$?
    kpid=""
    [ "$status" -eq 0 ] || fail "the demo ended with status $status after SIGTERM"
    echo "xvfb-check ($desktop): the settings, the pages, saving and loading, the ending, each fast click acting once and nothing left painted"
}
[ -d "$build/demo" ] && play_demo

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
