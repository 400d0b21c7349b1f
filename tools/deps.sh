#!/usr/bin/env bash
# Installs what building and testing need on Debian 12: Debian packages with
# apt-get (only when something is missing) and the fonts from the npm registry.
#
#   --with-peers   also the plug-ins that the test host's bench command measures
#                  ours against (the setup path; the tests never need them)
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache git
    libasound2-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libpng-dev libjpeg-dev zlib1g-dev libcurl4-gnutls-dev
    libjack-jackd2-dev jackd2
    juce-modules-source juce-tools
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth locales
    xdotool x11-apps imagemagick python3
    clang-format
)

# ZamDelay (VST3) and Calf Vintage Delay (LV2), peers for the benchmarks.
peer_packages=(zam-plugins calf-plugins)

case "${1:-}" in
    "") ;;
    --with-peers) packages+=("${peer_packages[@]}") ;;
    *) echo "usage: deps.sh [--with-peers]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    # Read whole before it is compared: a pipe into `grep -q` could end the
    # query with SIGPIPE, which pipefail would report as a missing package.
    status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
    [ "$status" = "install ok installed" ] || missing+=("$p")
done

# npm comes with Node.js; install Debian's only when the machine has none.
command -v npm >/dev/null 2>&1 || missing+=(npm)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # jackd2 asks whether to allow real-time priority; the answer is its default.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, for the test that number entry ignores the host's locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -f "$here/fetch-fonts.sh" ]; then
    bash "$here/fetch-fonts.sh"
fi
