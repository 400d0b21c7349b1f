#!/usr/bin/env bash
# Builds the benchmarks, the VST3 module and the test host in Release and
# measures in one run: the budget's operating point (48 kHz, block 512) for
# every configuration with the floor, the rates and block sizes of the factory
# defaults, the peers through the test host, and callgrind's instruction counts
# per frame. Results go to build/bench/results/ and are printed at the end.
#
#   tools/bench.sh [core]     the core to pin to (default 2); pick an idle one
#
# It needs the peers of `tools/deps.sh --with-peers` for the host comparison
# and valgrind for the instruction counts; either part is skipped without them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

core="${1:-2}"
build=build/bench
results="$build/results"
mkdir -p "$results"

bash tools/fetch-fonts.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENDREL_BUILD_BENCH=ON -DPENDREL_BUILD_TESTS=OFF \
    -DPENDREL_BUILD_TOOLS=ON >/dev/null
# Several builds share this machine: at most six jobs unless told otherwise.
cmake --build "$build" -j "${PENDREL_BENCH_JOBS:-6}" --target pendrel_bench pendrel_bench_processor pendrel_bench_editor \
    PendrelDelay_VST3 pendrel_host

bench="$build/bench/pendrel_bench"
processor_bench="$build/bench/pendrel_bench_processor"
editor_bench="$build/bench/pendrel_bench_editor"
host="$build/tools/plugin_host/pendrel_host_artefacts/Release/pendrel_host"
ours="$build/targets/PendrelDelay_artefacts/Release/VST3/Pendrel Delay.vst3"
pinned=(taskset -c "$core")

run_bench() # output name, filter, extra arguments (the program is $program, pendrel_bench by default)
{
    local name="$1" filter="$2"
    shift 2
    "${pinned[@]}" "${program:-$bench}" --benchmark_filter="$filter" --benchmark_counters_tabular=true "$@" \
        | tee "$results/$name.txt"
}

uptime | tee "$results/load-start.txt"

# The operating point: twenty repetitions, their median and their fastest.
run_bench budget '(routerBlocks/C[0-9]_[a-z0-9_]*|denormalTail/C5_[a-z_]*|ringBufferFloor)/sr:48000/block:512$' \
    --benchmark_repetitions=20 --benchmark_report_aggregates_only=true --benchmark_min_time=0.3
program="$processor_bench" run_bench budget-processor 'processBlockFactory/sr:48000/block:512$' \
    --benchmark_repetitions=20 --benchmark_report_aggregates_only=true --benchmark_min_time=0.3
run_bench transient96k 'routerBlocks/C4_transient_worst/sr:96000/block:512$' \
    --benchmark_repetitions=20 --benchmark_report_aggregates_only=true --benchmark_min_time=0.3

# The factory defaults over every rate and block size, once each.
run_bench rates 'routerBlocks/C2_factory_noise/' --benchmark_min_time=0.2
run_bench memory 'preparedMemory'

# The editor's frames (tick and paint at scales 1 and 2) and its opening, on a virtual display
# so that the editor shows and ticks.
if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1280x24 -nolisten tcp" "${pinned[@]}" "$editor_bench" \
        --benchmark_counters_tabular=true | tee "$results/editor.txt"
fi

# The peers, in the same run.
peers=()
[ -d /usr/lib/vst3/ZamDelay.vst3 ] && peers+=(/usr/lib/vst3/ZamDelay.vst3)
[ -d /usr/lib/lv2/calf.lv2 ] && peers+=(http://calf.sourceforge.net/plugins/VintageDelay)
for rate in 48000 96000; do
    "${pinned[@]}" "$host" bench "$ours" "${peers[@]}" --rate "$rate" --block 512 --repeat 10 2>/dev/null \
        | tee "$results/peers-$rate.txt"
done

# Instructions per stereo frame inside the router, deterministic for one binary.
if command -v valgrind >/dev/null 2>&1; then
    : >"$results/instructions.txt"
    for config in C0_factory_silent C1_clean C2_factory_noise C3_sustained_worst C4_transient_worst C6_clean_10ms \
        C6_clean_8s; do
        out="$results/callgrind.$config"
        valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='EngineRouter::process*' "$bench" \
            --benchmark_filter="routerBlocks/$config/sr:48000/block:512\$" --benchmark_min_time=0.05 >/dev/null 2>&1
        total=$(callgrind_annotate --threshold=100 "$out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
        # The callers listed above the router's entry give its call count, one block each.
        calls=$(callgrind_annotate --threshold=100 --tree=caller "$out" | awk '
            /^$/ { sum = 0; next }
            /^ *[0-9,]+ .* < / { if (match ($0, /\([0-9,]+x\)/)) { n = substr ($0, RSTART + 1, RLENGTH - 3); gsub (",", "", n); sum += n } next }
            /\* +[^ ]*EngineRouter::process\(float/ && !done { print sum; done = 1 }')
        echo "$config instructions per frame: $((total / (calls * 512)))" | tee -a "$results/instructions.txt"
    done
fi

uptime | tee "$results/load-end.txt"
