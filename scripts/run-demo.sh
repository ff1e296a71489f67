#!/bin/sh
# Runs the bundled demo game: in a window when there is a display, else headless
# for a few seconds, writing a screenshot.
set -e
dir="$1"
game="$dir/demo"
mkdir -p "$game"
# A build with a window backend lists --sdl in its help.
if [ -n "${DISPLAY:-}" ] && "$dir/kestrel" --help 2>&1 | grep -q -- '^  --sdl '; then
    exec "$dir/kestrel" --sdl "$game"
fi
shot="$dir/demo-screenshot.png"
"$dir/kestrel" --headless --frames 300 --screenshot "$shot" "$game"
echo "run: headless demo finished; screenshot in $shot"
