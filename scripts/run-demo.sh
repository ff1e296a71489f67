#!/bin/sh
# Runs the bundled demo game: in a window when there is a display, else headless: it
# clicks "start" on the title and reads the first pages (the clicks of demo-walk.txt),
# then writes a screenshot of the fourth page.
set -e
dir="$1"
game="$dir/demo"
mkdir -p "$game"
# A build with a window backend lists --sdl in its help.
if [ -n "${DISPLAY:-}" ] && "$dir/kestrel" --help 2>&1 | grep -q -- '^  --sdl '; then
    exec "$dir/kestrel" --sdl "$game"
fi
shot="$dir/demo-screenshot.png"
walk="$dir/demo-walk.txt"
# The first click comes after the quiet second at the start; each page is typed and
# voiced well within the time to the next click.
cat > "$walk" <<'WALK'
# the pointer over "start", a click, then the pointer over the scene and a click a page
2 move 400 362
100 button down left
101 button up left
106 move 400 250
230 button down left
231 button up left
360 button down left
361 button up left
490 button down left
491 button up left
WALK
"$dir/kestrel" --headless --frames 600 --input "$walk" --screenshot "$shot" "$game"
echo "run: headless demo finished; screenshot in $shot"
