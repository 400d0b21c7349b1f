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
asan_tests=(dsp platform processor presets midi updates toolkit family)
tsan_tests=(processor midi toolkit updates family)

configure_sanitized() {
    local kind="$1"
    # Light optimisation and line tables only: the sanitizer builds compile
    # all of JUCE again, and that is most of their time.
    cmake -S . -B "build/$kind" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_SANITIZE="$kind" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DPENDREL_BUILD_TOOLS=OFF -DPENDREL_BUILD_BENCH=OFF >/dev/null
}

# The names of the wanted test programs that the build defines.
present_tests() {
    local dir="$1"; shift
    for t in "$@"; do
        if ninja -C "$dir" -t targets all 2>/dev/null | grep -q "^test_$t:"; then
            echo "$t"
        fi
    done
}

build_sanitized() {
    local kind="$1"; shift
    local targets=()
    for t in $(present_tests "build/$kind" "$@"); do targets+=("test_$t"); done
    [ "${#targets[@]}" -gt 0 ] || return 0
    cmake --build "build/$kind" -j "$jobs" --target "${targets[@]}"
}

test_sanitized() {
    local kind="$1"; shift
    local names=($(present_tests "build/$kind" "$@"))
    [ "${#names[@]}" -gt 0 ] || return 0
    local pattern
    pattern="^($(IFS='|'; echo "${names[*]}"))\$"
    ctest --test-dir "build/$kind" --output-on-failure -j "$jobs" -L "$pattern"
}

configure_sanitized address
configure_sanitized thread

# Both builds at once: each spends most of its time in a few long framework
# files, so running them side by side nearly halves the wait.
build_sanitized address "${asan_tests[@]}" > build/address-build.log 2>&1 &
asan_build=$!
build_sanitized thread "${tsan_tests[@]}" > build/thread-build.log 2>&1 &
tsan_build=$!
status=0
wait "$asan_build" || { status=1; tail -n 60 build/address-build.log; }
wait "$tsan_build" || { status=1; tail -n 60 build/thread-build.log; }
[ "$status" -eq 0 ] || exit 1

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
test_sanitized address "${asan_tests[@]}"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
test_sanitized thread "${tsan_tests[@]}"
