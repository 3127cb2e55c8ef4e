#!/bin/sh
# Runs a fuzzing campaign: scripts/fuzz.sh [target|all] [seconds per target]
#
# Builds the fuzz configuration (clang, libFuzzer with AddressSanitizer and
# UBSan) in build-fuzz/, then fuzzes each target for the given time (300 s by
# default) from its corpus with its dictionary, with the time budgets checked.
# Inputs that reach new code are merged into fuzz/corpus/<target>/ (commit
# them); inputs that fail are kept in build-fuzz/findings/<target>/: mend the
# fault and move the input to fuzz/regressions/<target>/, where CTest replays
# it. After a finding the campaign goes on for the rest of its time. At the
# end each finding is run once more: one that passes then (slowness while the
# machine was busy) is set aside in build-fuzz/findings/<target>/not-reproduced/.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
seconds=${2:-300}
build="$top/build-fuzz"

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
      -DVELMORAND_FUZZ=ON -DVELMORAND_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets >/dev/null

if [ "$target" = all ]; then
    targets=$(cd "$top/fuzz/targets" && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||')
else
    [ -f "$top/fuzz/targets/$target.cpp" ] || { echo "no fuzz target '$target'" >&2; exit 2; }
    targets=$target
fi

# Bigger inputs where the format's files are big.
max_len() {
    case $1 in
        module) echo 32768 ;;
        highlight|regexp|textmodel|keys) echo 8192 ;;
        *) echo 4096 ;;
    esac
}

export QT_QPA_PLATFORM=offscreen VELMORAND_FUZZ_BUDGETS=1
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

for t in $targets; do
    corpus="$top/fuzz/corpus/$t"
    findings="$build/findings/$t"
    scratch="$build/campaign/$t"
    log="$build/campaign/$t.log"
    mkdir -p "$corpus" "$findings" "$scratch"
    rm -f "$log"
    dict=""
    [ -f "$top/fuzz/dict/$t.dict" ] && dict="-dict=$top/fuzz/dict/$t.dict"
    start=$(date +%s)
    runs=0
    execs=0
    while :; do
        left=$((seconds - ($(date +%s) - start)))
        [ "$left" -gt 0 ] || break
        runs=$((runs + 1))
        [ "$runs" -le 50 ] || break
        # shellcheck disable=SC2086
        "$build/fuzz/fuzz_$t" -max_total_time="$left" -max_len="$(max_len "$t")" -timeout=10 \
            -rss_limit_mb=4096 -detect_leaks=0 -close_fd_mask=1 -print_final_stats=1 $dict \
            -artifact_prefix="$findings/" "$scratch" "$corpus" >"$log.run" 2>&1 || true
        n=$(grep -Eo '^stat::number_of_executed_units: *[0-9]+' "$log.run" | grep -Eo '[0-9]+$' || true)
        [ -n "$n" ] || n=$(grep -Eo '^#[0-9]+' "$log.run" | tail -n 1 | tr -d '#' || true)
        execs=$((execs + ${n:-0}))
        cat "$log.run" >>"$log"
        rm -f "$log.run"
    done
    # Keep only the new inputs that reach new code (slowness is no reason to
    # leave an input out here: the findings hold the slow ones already). New
    # edges count, not new hit counts, which would keep most of what a
    # campaign found: CTest replays the whole corpus and must stay quick.
    VELMORAND_FUZZ_BUDGETS=0 "$build/fuzz/fuzz_$t" -merge=1 -use_counters=0 \
        -max_len="$(max_len "$t")" -timeout=10 -detect_leaks=0 -close_fd_mask=1 \
        -artifact_prefix="$findings/" "$corpus" "$scratch" >>"$log" 2>&1 || true
    rm -rf "$scratch"
    # Time budgets are checked on a shared machine: an input can be slow only
    # while other work runs. Each new finding is run once more; those that
    # pass now go to not-reproduced/ (look at them if they keep coming).
    again=0
    for f in "$findings"/*; do
        [ -f "$f" ] || continue
        if "$build/fuzz/fuzz_$t" -detect_leaks=0 "$f" >>"$log" 2>&1; then
            mkdir -p "$findings/not-reproduced"
            mv "$f" "$findings/not-reproduced/"
            again=$((again + 1))
        fi
    done
    found=$(find "$findings" -maxdepth 1 -type f | wc -l)
    echo "$t: $execs executions in ${seconds}s, $found inputs in build-fuzz/findings/$t" \
         "($again more did not fail again), corpus $(find "$corpus" -type f | wc -l) inputs" \
         "(log: build-fuzz/campaign/$t.log)"
done
