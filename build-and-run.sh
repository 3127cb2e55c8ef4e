#!/bin/sh
# Installs what is missing, builds the workbench and starts it on your display.
# Arguments are passed to the program, e.g.: ./build-and-run.sh myproject
set -e
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DVELMORAND_TESTS=OFF >/dev/null
cmake --build "$top/build" --target velmorand -j "$(nproc)"
if [ -z "$DISPLAY" ]; then
    echo "velmorand: no X display: DISPLAY is not set." >&2
    echo "Run this from an X11 session (or set DISPLAY, e.g. DISPLAY=:0)." >&2
    exit 1
fi
# The shipped modules are found in the checkout; a user's own MODULEPATH comes first.
MODULEPATH="${MODULEPATH:+$MODULEPATH:}$top/modules"
export MODULEPATH
exec "$top/build/velmorand" "$@"
