#!/usr/bin/env bash
# Drives the standalone program's echo stage on a virtual display the way a user would (hover,
# drags, wheel, lane menu, undo) and saves a capture of the X screen before and after each step.
#
#   tools/stage-smoke.sh [APP] [OUT_DIR]
#
# APP defaults to the newest built standalone under ./build; OUT_DIR to build/stage-smoke. HOME
# and XDG_CONFIG_HOME point at a fresh temporary folder, so the program starts as on a first run.
# Needs Xvfb, xdotool and xwd with ImageMagick's convert (tools/deps.sh installs them). No window
# manager runs, so Alt-drags reach the program.
set -euo pipefail

app=${1:-$(find build -type f -path '*Standalone/Pendrel Delay' -printf '%T@ %p\n' 2>/dev/null | sort -nr | head -1 |
    cut -d' ' -f2-)}
out=${2:-build/stage-smoke}
[ -n "$app" ] && [ -x "$app" ] || { echo "stage-smoke: no standalone program found (build it first, or pass its path)"; exit 2; }
for tool in Xvfb xdotool xwd convert; do
    command -v "$tool" >/dev/null || { echo "stage-smoke: needs $tool (tools/deps.sh)"; exit 2; }
done
mkdir -p "$out"

tmp=$(mktemp -d)
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" OSTREL_NO_UPDATE_CHECK=1
mkdir -p "$XDG_CONFIG_HOME"

# A display of our own: the server writes the number it picked.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
"$app" >/dev/null 2>&1 &
program=$!
trap 'kill $program 2>/dev/null; wait $program 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT

window=$(xdotool search --sync --name 'Pendrel Delay' | head -1)
sleep 4 # the art bakes and the opening animation ends

# The editor sits at the bottom centre of the window, inside a 4 px border.
eval "$(xdotool getwindowgeometry --shell "$window")"
ex=$((X + (WIDTH - 1240) / 2))
ey=$((Y + HEIGHT - 840 - 4))
# Engine A's head at its defaults (1/4 at 120 BPM, depth 25), in editor coordinates.
hx=$((ex + 424))
hy=$((ey + 225))

step=0
shot()
{
    step=$((step + 1))
    xwd -root -silent | convert xwd:- "$out/$(printf '%02d' "$step")-$1.png"
    echo "stage-smoke: $out/$(printf '%02d' "$step")-$1.png"
}

shot start
xdotool mousemove "$hx" "$hy"
sleep 0.5
shot hover-head-a

xdotool click 4 click 4
sleep 0.4
shot wheel-feedback-up
sleep 1

xdotool click 3
sleep 0.6
shot lane-menu
xdotool key Escape
sleep 0.5
shot menu-closed

# Up 60 px: further back; the head follows the pointer.
xdotool mousemove "$hx" "$hy" mousedown 1 mousemove "$hx" $((hy - 30)) mousemove "$hx" $((hy - 60))
sleep 0.4
shot drag-up-60px
xdotool mouseup 1
sleep 1

# Right 72 px: two divisions longer (1/2T).
xdotool mousemove "$hx" $((hy - 60)) mousedown 1 mousemove $((hx + 36)) $((hy - 60)) mousemove $((hx + 72)) $((hy - 60))
sleep 0.4
shot drag-right-72px
xdotool mouseup 1
sleep 1

xdotool windowfocus --sync "$window" 2>/dev/null || true
for _ in 1 2 3; do
    xdotool key ctrl+z
    sleep 0.4
done
sleep 0.6
shot after-undo
