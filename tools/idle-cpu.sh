#!/usr/bin/env bash
# The standalone program's share of one core while its editor is open and nothing on it changes:
# the program runs on a virtual display of its own (tools/run-on-display.sh) with a fresh home (a
# first start: no audio device is set up, so nothing plays), the pointer off its window (with
# xdotool, when installed), and after SETTLE seconds its user and system time are read from
# /proc/<pid>/stat over SECONDS more, for the whole process and for each of its threads.
#
#   tools/idle-cpu.sh [APP] [SECONDS] [SETTLE]
#
# APP defaults to the newest built standalone under ./build; SECONDS to 30, SETTLE to 10.
set -euo pipefail

if [ "${1:-}" != "--on-display" ]; then
    app=${1:-$(find build -type f -path '*Standalone/Pendrel Delay' -printf '%T@ %p\n' 2>/dev/null | sort -nr |
        head -1 | cut -d' ' -f2-)}
    [ -n "$app" ] && [ -x "$app" ] || { echo "idle-cpu: no standalone program found (build it first, or pass its path)"; exit 2; }
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" OSTREL_NO_UPDATE_CHECK=1
    mkdir -p "$XDG_CONFIG_HOME"
    bash "$(dirname "${BASH_SOURCE[0]}")/run-on-display.sh" bash "${BASH_SOURCE[0]}" --on-display "$app" "${2:-30}" "${3:-10}"
    exit $?
fi

app=$2
seconds=$3
settle=$4
"$app" >/dev/null 2>&1 &
program=$!
trap 'kill $program 2>/dev/null; wait $program 2>/dev/null' EXIT

# Nobody hovers: the pointer rests in a corner, clear of the window the shell centres.
if command -v xdotool >/dev/null; then xdotool mousemove 1910 1270; fi
sleep "$settle"
kill -0 "$program" 2>/dev/null || { echo "idle-cpu: the program did not stay up"; exit 1; }

# utime and stime are fields 14 and 15; the name (field 2) may hold spaces, so count from its ")".
ticks() { sed 's/^.*) //' "$1" | awk '{ print $12 + $13 }'; }
declare -A before
for task in /proc/$program/task/*; do before[$task]=$(ticks "$task/stat"); done
total0=$(ticks /proc/$program/stat)
sleep "$seconds"
total1=$(ticks /proc/$program/stat)

hz=$(getconf CLK_TCK)
awk -v t="$((total1 - total0))" -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "idle-cpu: %.2f %% of one core over %d s (%d ticks at %d Hz)\n", 100 * t / (hz * s), s, t, hz }'
for task in /proc/$program/task/*; do
    [ -n "${before[$task]:-}" ] || continue
    used=$(($(ticks "$task/stat") - before[$task]))
    if [ "$used" -gt 0 ]; then printf '  %-16s %d ticks\n' "$(cat "$task/comm")" "$used"; fi
done
exit 0
