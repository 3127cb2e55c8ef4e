#!/bin/sh
# Builds a Release tree of its own (build-bench/) and runs every benchmark
# program in it (bench_*), then prints one table of their figures, each beside
# its reference measured in the same run, and how busy the machine was.
# Benchmarks are never run by CTest: speed is measured here, not asserted.
# Arguments are passed to every program (e.g. a smaller size to try it out).
#
# Each program runs on a real X server of its own (Xvfb, through xvfb-run, on
# Qt's xcb platform), so that every figure pays what a user's screen costs and
# the end-to-end programs (bench_e2e_*) can drive the workbench through the X
# server. Without Xvfb the programs run on Qt's offscreen platform and the
# end-to-end programs are skipped; the output says which.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
"$top/scripts/install-deps.sh"
"$top/bench/install-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORAND_TESTS=OFF >/dev/null
targets=$(cd "$top/bench" && ls bench_*.cpp peer_*.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets >/dev/null

screen="1280x1024x24"
if command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1; then
    platform="xcb on Xvfb ($screen), one X server per program"
    export QT_QPA_PLATFORM=xcb
    x11=yes
else
    platform="offscreen (no Xvfb: the end-to-end programs are skipped)"
    export QT_QPA_PLATFORM=offscreen
    x11=no
fi

before=$(cut -d' ' -f1-3 /proc/loadavg)
log="$build/bench.log"
: >"$log"
failed=""
skipped=""
for program in "$build"/bench/bench_*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    name=$(basename "$program")
    echo "== $name ($(cut -d' ' -f1 /proc/loadavg) load)" >>"$log"
    if [ "$x11" = yes ]; then
        if ! xvfb-run -a -s "-screen 0 $screen" "$program" "$@" >>"$log" 2>&1; then
            failed="$failed $name"
        fi
    elif [ "${name#bench_e2e_}" != "$name" ]; then
        skipped="$skipped $name"
    elif ! "$program" "$@" >>"$log" 2>&1; then
        failed="$failed $name"
    fi
done
after=$(cut -d' ' -f1-3 /proc/loadavg)

grep '^BENCH	' "$log" | awk -F '\t' '
    BEGIN { n = 0 }
    { for (i = 2; i <= 6; i++) { cell[n, i] = $i; if (length($i) > w[i]) w[i] = length($i) } n++ }
    END {
        split("figure ours reference ratio target", head, " ")
        for (i = 2; i <= 6; i++) if (length(head[i - 1]) > w[i]) w[i] = length(head[i - 1])
        fmt = "%-" w[2] "s  %" w[3] "s  %-" w[4] "s  %" w[5] "s  %s\n"
        printf fmt, head[1], head[2], head[3], head[4], head[5]
        for (r = 0; r < n; r++) printf fmt, cell[r, 2], cell[r, 3], cell[r, 4], cell[r, 5], cell[r, 6]
    }'
grep '^note: ' "$log" | sort -u || true
echo "platform: $platform"
[ -n "$skipped" ] && echo "skipped:$skipped"
echo "machine: load average $before before, $after after (1, 5, 15 min); $(nproc) cores"
echo "full output: $log"
if [ -n "$failed" ]; then
    echo "failed:$failed" >&2
    exit 1
fi
