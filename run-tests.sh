#!/bin/sh
# Installs what is missing, then builds and runs every test twice: a normal build,
# and a build with AddressSanitizer and UndefinedBehaviorSanitizer. Tests that need
# a real X server run under xvfb-run. A third build (clang, libFuzzer) makes only
# the fuzz targets and the library they test, and replays each target's corpus
# and saved reproducers once: no fuzzing here (scripts/fuzz.sh does that).
# The benchmark programs are compiled in the normal build only, to keep them
# building; bench/run-all.sh runs them.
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
run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELMORAND_SANITIZE=ON -DVELMORAND_BENCH=OFF
echo "== fuzz targets: corpus replay =="
cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++-14 -DVELMORAND_FUZZ=ON -DVELMORAND_TESTS=OFF >/dev/null
cmake --build "$top/build-fuzz" -j "$jobs" --target fuzz_targets
(cd "$top/build-fuzz" && ctest --output-on-failure -j "$jobs" -L fuzz)
echo "All tests passed."
