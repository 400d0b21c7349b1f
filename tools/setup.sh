#!/usr/bin/env bash
# Installs everything, builds both deliverables and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/deps.sh --with-peers

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENDREL_BUILD_TESTS=OFF
cmake --build build/release --target PendrelDelay_VST3 PendrelDelay_Standalone

app="build/release/targets/PendrelDelay_artefacts/Release/Standalone/Pendrel Delay"
echo "VST3 module: build/release/targets/PendrelDelay_artefacts/Release/VST3/Pendrel Delay.vst3"

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    # A machine without a display: start on a virtual one.
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app" "$@"
fi
exec "$app" "$@"
