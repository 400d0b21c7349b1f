#!/usr/bin/env bash
# Runs a program on a private virtual X display of its own and returns its exit
# status:
#   run-on-display.sh <program> [arguments...]
# The X server picks a free display number itself (-displayfd) and reports it
# once it accepts connections, so any number of these may start at the same
# moment: several test programs of one ctest run, two checkouts tested side by
# side, other people's builds. (xvfb-run either takes a fixed number, which
# collides with anyone else using it, or guesses a free one from the lock files,
# which two starting together can both guess.)
# PENDREL_SCREEN sets the screen (default 1920x1280x24).
set -uo pipefail

[ "$#" -gt 0 ] || { echo "usage: run-on-display.sh <program> [arguments...]" >&2; exit 2; }

screen="${PENDREL_SCREEN:-1920x1280x24}"
# Seconds to wait for the server on a busy machine before giving up.
server_start_limit=60

work="$(mktemp -d)"
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Opened for reading and writing, so that opening it never blocks; the server
# writes the display number into it.
mkfifo "$work/display"
exec 4<>"$work/display"

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!

display=""
if ! read -r -t "$server_start_limit" display <&4 || [ -z "$display" ]; then
    echo "run-on-display.sh: the virtual display did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
exec 4<&-

DISPLAY=":$display" "$@"
status=$?
exit "$status"
