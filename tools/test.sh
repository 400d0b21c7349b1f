#!/usr/bin/env bash
# Builds and runs every test: the normal build (all test programs and the
# integration test of the built VST3 module), then selected programs under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/deps.sh

# The product's folders keep the project's one format (.clang-format): a file
# that clang-format would change fails the run before anything is built.
product_folders=(platform toolkit family presets midi updates processor editor targets)
find "${product_folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 \
    | xargs -0 clang-format --dry-run -Werror

jobs="$(nproc)"
# A sanitized compile of a framework-heavy file needs well over a gigabyte and
# the two sanitizer builds run side by side: each gets one job per 3 GiB of
# memory (at most one per core), so a machine with many cores and little
# memory never has the compiler killed.
mem_gib="$(awk '/^MemTotal:/ { print int($2 / 1048576) }' /proc/meminfo)"
sanitizer_jobs=$(( mem_gib / 3 ))
[ "$sanitizer_jobs" -ge 1 ] || sanitizer_jobs=1
[ "$sanitizer_jobs" -le "$jobs" ] || sanitizer_jobs="$jobs"
export OSTREL_NO_UPDATE_CHECK=1

cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_BUILD_BENCH=ON
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs"

# The layers whose test programs are also built and run under a sanitizer, one
# word per layer: tests/<layer> builds the program test_<layer>, whose ctest
# entries carry the label <layer> (tests/CMakeLists.txt). Only these programs
# are compiled in the sanitizer builds; the plug-in targets are configured but
# not built. A layer named here that the build does not define fails the run.
asan_layers=(dsp platform processor presets midi updates toolkit family editor)
tsan_layers=(processor midi toolkit updates family editor)

sanitizer_name() {
    case "$1" in
        address) echo "AddressSanitizer+UBSan" ;;
        thread) echo "ThreadSanitizer" ;;
    esac
}

configure_sanitized() {
    local kind="$1"
    # Light optimisation and line tables only: the sanitizer builds compile
    # all of JUCE again, and that is most of their time.
    cmake -S . -B "build/$kind" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_SANITIZE="$kind" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DPENDREL_BUILD_TOOLS=OFF -DPENDREL_BUILD_BENCH=OFF >/dev/null
}

# Fails, naming them, when the build defines no test program for a wanted layer.
check_programs() {
    local kind="$1"; shift
    local layer list="build/$kind/targets.txt"
    # The whole list goes into a file before anything reads it: a reader that
    # stops at its first match would kill ninja with SIGPIPE, and under pipefail
    # a program that exists would then look absent.
    ninja -C "build/$kind" -t targets all >"$list"
    local missing=()
    for layer in "$@"; do
        grep -q "^test_$layer:" "$list" || missing+=("test_$layer")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "test.sh: the $(sanitizer_name "$kind") build defines no ${missing[*]} (named in tools/test.sh)" >&2
        return 1
    fi
}

build_sanitized() {
    local kind="$1"; shift
    local layer targets=()
    for layer in "$@"; do targets+=("test_$layer"); done
    cmake --build "build/$kind" -j "$sanitizer_jobs" --target "${targets[@]}"
}

test_sanitized() {
    local kind="$1"; shift
    local layer listing missing=()
    for layer in "$@"; do
        listing="$(ctest --test-dir "build/$kind" -N -L "^$layer\$")"
        [[ "$listing" =~ Total\ Tests:\ ([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] || missing+=("$layer")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "test.sh: no ctest entry of the $(sanitizer_name "$kind") build carries the label ${missing[*]}" >&2
        return 1
    fi
    echo "== $(sanitizer_name "$kind"): running the tests of $*"
    ctest --test-dir "build/$kind" --output-on-failure --no-tests=error -j "$jobs" \
        -L "^($(IFS='|'; echo "$*"))\$"
}

configure_sanitized address
configure_sanitized thread
check_programs address "${asan_layers[@]}"
check_programs thread "${tsan_layers[@]}"

# Both builds at once: each spends most of its time in a few long framework
# files, so running them side by side nearly halves the wait.
echo "== $(sanitizer_name address): building$(printf ' test_%s' "${asan_layers[@]}")"
echo "== $(sanitizer_name thread): building$(printf ' test_%s' "${tsan_layers[@]}")"
build_sanitized address "${asan_layers[@]}" > build/address-build.log 2>&1 &
asan_build=$!
build_sanitized thread "${tsan_layers[@]}" > build/thread-build.log 2>&1 &
tsan_build=$!
status=0
wait "$asan_build" || { status=1; tail -n 60 build/address-build.log; }
wait "$tsan_build" || { status=1; tail -n 60 build/thread-build.log; }
[ "$status" -eq 0 ] || exit 1

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
test_sanitized address "${asan_layers[@]}"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
test_sanitized thread "${tsan_layers[@]}"
