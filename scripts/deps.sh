#!/bin/sh
# Installs the Debian packages the build, the tests, the benchmarks and the
# fuzzers need. Silent when everything is already there; else it names what it
# installs and prints a line at each step of apt's progress (every 5% of the
# download and of the install), apt's full output kept in a log shown on failure.
set -e

PKGS="cmake ninja-build g++ make pkg-config
libgtest-dev libgmock-dev googletest libbenchmark-dev
libpng-dev zlib1g-dev libsdl2-dev libogg-dev libvorbis-dev libx11-dev
libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
xvfb x11-apps x11-utils xdotool openbox
clang libclang-rt-14-dev
libpixman-1-dev liblua5.4-dev"

missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "deps: installing$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-deps.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
log="$tmp/apt.log"

# apt_install ARGS...: runs apt-get install ARGS with its machine-readable progress on
# fd 3 and prints the size of the job and a line at each 5% of the download and of the
# install; all of apt's output goes into the log. Its status is apt-get's.
apt_install() {
    { $SUDO stdbuf -oL apt-get -q -o APT::Status-Fd=3 install "$@" 3>&1 2>&1; echo $? > "$tmp/rc"; } |
    awk -v logfile="$log" '
        function say(s) { print "deps: " s; fflush() }
        # a progress line: its percentage is the field with a decimal point
        function step(what,   pct, desc) {
            if (!match($0, /:[0-9]+\.[0-9]+:/)) return
            pct = int(substr($0, RSTART + 1, RLENGTH - 2))
            desc = substr($0, RSTART + RLENGTH)
            if (what != phase || int(pct / 5) != bucket) {
                phase = what; bucket = int(pct / 5)
                say(sprintf("%-8s %3d%%  %s", what, pct, desc))
            }
        }
        { print >> logfile }
        /^dlstatus:/ { step("download"); next }
        /^pmstatus:/ { step("install"); next }
        /newly installed/ || /^Need to get/ { say($0) }
    '
    return "$(cat "$tmp/rc")"
}

# Stale or missing package lists make the first try fail: then update and try again.
if ! apt_install -y $missing; then
    echo "deps: updating the package lists"
    $SUDO apt-get update -q >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
    apt_install -y $missing || { echo "deps: apt-get failed; its output:" >&2; cat "$log" >&2; exit 1; }
fi
echo "deps: done"
