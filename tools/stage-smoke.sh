#!/usr/bin/env bash
# Drives the standalone program's echo stage on a virtual display the way a user would (hover,
# drags, wheel, lane menu, undo) and saves a capture of the X screen before and after each step.
#
#   tools/stage-smoke.sh [APP] [OUT_DIR]
#
# APP defaults to the newest built standalone under ./build; OUT_DIR to build/stage-smoke. HOME
# and XDG_CONFIG_HOME point at a fresh temporary folder, so the program starts as on a first run.
# Needs Xvfb, xdotool, xwd with ImageMagick's convert and compare, and python3 (tools/deps.sh
# installs them). No window manager runs, so Alt-drags reach the program.
#
# It checks what it can see from outside: the edits change the stage, the three Ctrl+Z bring back
# the opening picture (but for the sub-pixel rest of the easing), and the state the program saves when its window is closed holds
# engine A's opening feedback, depth and division again. Exit 0 when all hold, 1 otherwise.
set -euo pipefail

app=${1:-$(find build -type f -path '*Standalone/Pendrel Delay' -printf '%T@ %p\n' 2>/dev/null | sort -nr | head -1 |
    cut -d' ' -f2-)}
out=${2:-build/stage-smoke}
[ -n "$app" ] && [ -x "$app" ] || { echo "stage-smoke: no standalone program found (build it first, or pass its path)"; exit 2; }
for tool in Xvfb xdotool xwd convert compare python3; do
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
# Under set -e a kill of a program that has already ended would turn a pass into a failure.
trap 'kill $program 2>/dev/null || true; wait $program 2>/dev/null || true; kill $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT

window=$(xdotool search --sync --name 'Pendrel Delay' | head -1)
# The server starts the pointer in the middle of the screen, over the stage, where its tooltip
# would open and be in the opening capture: it waits in a corner, outside the window.
xdotool mousemove 0 0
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
    last="$out/$(printf '%02d' "$step")-$1.png"
    xwd -root -silent | convert xwd:- "$last"
    echo "stage-smoke: $last"
}

failures=0
fail()
{
    echo "stage-smoke: FAIL: $*"
    failures=$((failures + 1))
}

# Pixels of the echo stage (1206 x 402 at (17, 57) in the editor) that differ by more than 5 %
# between two captures. Eased values settle to within a fraction of a pixel, not exactly, and the
# stage stops painting once nothing has moved by half a pixel, so a lane label drawn at its eased
# depth and the ruler's labels drawn at the eased span may rest on other pixel edges (about 550
# pixels after the three undos here).
stageDiff()
{
    { compare -metric AE -fuzz 5% -extract "1206x402+$((ex + 17))+$((ey + 57))" "$1" "$2" null: 2>&1 || true; } | cut -d' ' -f1
}

# Under Xvfb the program now and then handles the last event of an xdotool burst only when the
# next input arrives (about one burst in eight here). A real pointer never stops sending motion;
# xdotool does, so a wheel notch could wait past the gesture's idle time and become an undo step
# of its own, or a Ctrl+Z wait until after the capture. A one-pixel nudge after each burst
# delivers it at once.
nudge() { xdotool mousemove_relative 1 0; }

shot start
start=$last
xdotool mousemove "$hx" "$hy"
sleep 0.5
shot hover-head-a

xdotool click 4 click 4
nudge
sleep 0.4
shot wheel-feedback-up
sleep 1

xdotool mousemove "$hx" "$hy" click 3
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
nudge
sleep 1

# Right 72 px: two divisions longer (1/2T).
xdotool mousemove "$hx" $((hy - 60)) mousedown 1 mousemove $((hx + 36)) $((hy - 60)) mousemove $((hx + 72)) $((hy - 60))
sleep 0.4
shot drag-right-72px
xdotool mouseup 1
nudge
sleep 1
edited=$last

xdotool windowfocus --sync "$window" 2>/dev/null || true
for _ in 1 2 3; do
    xdotool key ctrl+z
    nudge
    sleep 0.4
done
sleep 1.5 # the readout fades and the lane eases home
shot after-undo

changed=$(stageDiff "$start" "$edited")
[ "${changed:-0}" -gt 1000 ] || fail "the drags did not change the stage ($changed pixels)"
left=$(stageDiff "$start" "$last")
[ "${left:-0}" -le 800 ] || fail "after three Ctrl+Z the stage differs from the opening one in $left pixels"
echo "stage-smoke: stage pixels changed by the edits: $changed; left after undo: $left"

# The close button sits at the right end of the window's title bar; closing saves the state.
xdotool mousemove $((X + WIDTH - 18)) $((Y + 14)) click 1
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
    fail "the program did not close from its close button"
else
    settings=$(find "$HOME" -name 'Pendrel Delay.settings' | head -1)
    # The shell keeps the state as the framework's base64 ("size.chars", six bits a character, least
    # significant bit first) of an XML blob (8 header bytes, then the text).
    values=$(python3 - "$settings" <<'PY'
import sys, xml.etree.ElementTree as ET
blob = next(v.get("val") for v in ET.parse(sys.argv[1]).getroot() if v.get("name") == "filterState")
size, chars = blob.split(".", 1)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(table.index(c) << (6 * i) for i, c in enumerate(chars))
data = bits.to_bytes(int(size) + 8, "little")[: int(size)]
state = ET.fromstring(data[8:].split(b"\0")[0])
live = {p.get("id"): float(p.get("value")) for p in state if p.tag == "PARAM"}
print(" ".join("%s=%g" % (k, live[k]) for k in ("a_feedback", "a_depth", "a_division")))
PY
    ) || fail "no saved state could be read"
    echo "stage-smoke: engine A after undo: $values"
    [ "$values" = "a_feedback=38 a_depth=25 a_division=13" ] ||
        fail "engine A is not back at feedback 38, depth 25, division 13"
fi

[ "$failures" = 0 ] && echo "stage-smoke: passed"
exit $((failures > 0))
