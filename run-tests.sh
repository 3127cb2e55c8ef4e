#!/bin/sh
# Installs what is missing, then builds and runs every test twice: a normal build,
# and a build with AddressSanitizer and UndefinedBehaviorSanitizer. Tests that need
# a real X server run under xvfb-run.
set -e
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)

run_suite() {
    dir=$1
    shift
    cmake -S "$top" -B "$dir" -DCMAKE_INSTALL_PREFIX="$dir/prefix" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" -LE x11)
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -L x11)
}

echo "== normal build =="
run_suite "$top/build-test" -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build =="
run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELMORAND_SANITIZE=ON
echo "All tests passed."
