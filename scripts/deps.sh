#!/bin/sh
# Installs the Debian packages the build, the tests, the benchmarks and the
# fuzzers need. Quiet when everything is already there.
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
$SUDO apt-get install -y -q $missing >/dev/null 2>&1 || {
    $SUDO apt-get update -q >/dev/null
    $SUDO apt-get install -y -q $missing >/dev/null
}
