#!/bin/sh
# Installs the Debian packages that building and testing need, only when one is
# missing: quick and silent when everything is there already.
set -e
# clang-14 with libclang-rt-14-dev (which ships the libFuzzer runtime) builds
# the fuzz targets. Some x11 tests run the window manager openbox; one drives
# the X server through XTest (libxtst-dev).
packages="g++ make cmake ccache qt6-base-dev qt6-base-dev-tools libx11-dev libgl-dev
          xvfb xauth x11-utils clang-14 libclang-rt-14-dev openbox libxtst-dev"
missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "error: missing packages:$missing (run as root or install sudo)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
