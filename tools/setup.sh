#!/usr/bin/env bash
# Installs what is needed, builds both deliverables, installs them for the
# user running it and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/deps.sh --with-peers

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENDREL_BUILD_TESTS=OFF
cmake --build build/release --target PendrelDelay_VST3 PendrelDelay_Standalone
# Into the VST3 user folder ~/.vst3, where hosts look, and ~/.local/bin
# (cmake/Install.cmake), for the user running this script.
cmake --install build/release

app="$HOME/.local/bin/Pendrel Delay"
echo "VST3 module: $HOME/.vst3/Pendrel Delay.vst3"
echo "Standalone program: $app"

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    # A machine without a display: start on a virtual one.
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app" "$@"
fi
exec "$app" "$@"
