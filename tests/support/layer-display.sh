#!/usr/bin/env bash
# One virtual X display per GUI test layer, shared by that layer's test cases.
#   layer-display.sh start STATE   starts Xvfb on a free display number (a ctest fixture's setup)
#   layer-display.sh stop STATE    stops the Xvfb that start left in STATE (the fixture's cleanup)
#   layer-display.sh STATE PROGRAM [ARGS...]
#                                  runs PROGRAM on that display; without one (test discovery
#                                  before the fixture runs) PROGRAM runs without a display
set -euo pipefail

case "${1:-}" in
    start)
        state="$2"
        rm -f "$state" "$state.pid"
        number_file="$(mktemp)"
        # Xvfb picks a free display number itself and writes it to the given
        # descriptor, so parallel runs never collide on a fixed number.
        Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 1 200); do
            if [ -s "$number_file" ]; then
                echo "$pid" >"$state.pid"
                echo ":$(tr -d '[:space:]' <"$number_file")" >"$state"
                rm -f "$number_file"
                exit 0
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        rm -f "$number_file"
        kill "$pid" 2>/dev/null || true
        echo "Xvfb did not start" >&2
        exit 1
        ;;
    stop)
        state="$2"
        if [ -s "$state.pid" ]; then
            kill "$(cat "$state.pid")" 2>/dev/null || true
        fi
        rm -f "$state" "$state.pid"
        exit 0
        ;;
esac

state="$1"
shift
if [ -s "$state" ]; then
    export DISPLAY="$(cat "$state")"
else
    unset DISPLAY
fi
exec "$@"
