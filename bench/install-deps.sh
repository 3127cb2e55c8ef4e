#!/bin/sh
# Installs the Debian packages that only the benchmarks need, when one is
# missing (quick and silent when everything is there): the X libraries the
# end-to-end programs drive and watch the X server with (XTest, Damage, MIT-SHM),
# Xvfb to run them on, and the peers they are measured beside (vim in xterm).
# Building and testing the workbench itself need none of these; those
# packages are scripts/install-deps.sh's.
set -e
# Needed: without them the end-to-end programs cannot be built or run.
required="libxtst-dev libxdamage-dev libxext-dev xvfb xauth"
# Peers: a missing one is skipped by the programs with a note.
peers="vim xterm"

missing_of() {
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            printf ' %s' "$p"
        fi
    done
}

# shellcheck disable=SC2086
missing_required=$(missing_of $required)
# shellcheck disable=SC2086
missing_peers=$(missing_of $peers)
[ -z "$missing_required$missing_peers" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "error: missing packages:$missing_required$missing_peers (run as root or install sudo)" >&2
    [ -z "$missing_required" ] && exit 0
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing:$missing_required$missing_peers"
$sudo apt-get update -qq || true
if [ -n "$missing_required" ]; then
    # shellcheck disable=SC2086
    $sudo apt-get install -y -qq --no-install-recommends $missing_required >/dev/null
fi
if [ -n "$missing_peers" ]; then
    # shellcheck disable=SC2086
    $sudo apt-get install -y -qq --no-install-recommends $missing_peers >/dev/null \
        || echo "note: the peers$missing_peers could not be installed; their figures are skipped" >&2
fi
