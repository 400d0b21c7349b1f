#!/usr/bin/env bash
# Builds and runs every test: the normal build (all test programs and the
# integration test of the built VST3 module), then selected programs under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/deps.sh

jobs="$(nproc)"
export OSTREL_NO_UPDATE_CHECK=1

cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_BUILD_BENCH=ON
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs"

# Sanitizer builds compile only the test programs named here (the plug-in
# targets are configured but not built).
asan_tests=(dsp platform processor presets midi updates)
tsan_tests=(processor midi toolkit updates family)

run_sanitized() {
    local kind="$1"; shift
    local dir="build/$kind"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_SANITIZE="$kind" \
        -DPENDREL_BUILD_TOOLS=OFF -DPENDREL_BUILD_BENCH=OFF
    local targets=() names=()
    for t in "$@"; do
        if ninja -C "$dir" -t targets all 2>/dev/null | grep -q "^test_$t:"; then
            targets+=("test_$t"); names+=("$t")
        fi
    done
    [ "${#targets[@]}" -gt 0 ] || return 0
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
    local pattern
    pattern="^($(IFS='|'; echo "${names[*]}"))\$"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R "$pattern"
}

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_sanitized address "${asan_tests[@]}"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
run_sanitized thread "${tsan_tests[@]}"
