#!/usr/bin/env bash
# Fetches the Archivo typefaces (weights 300, 400 and 600) that the art sets
# embed, from the npm registry package @expo-google-fonts/archivo, checks them
# against known checksums and stores them, renamed, with their licence in the
# git-ignored folder .fonts/ at the top of the tree. Does nothing when the
# checked files are already there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-$root/.fonts}"
package="@expo-google-fonts/archivo@0.4.2"

# target name | file inside the package | sha256
fonts=(
    "Archivo-300.ttf|package/300Light/Archivo_300Light.ttf|a3bed7dd8acff2490de05ab7235883ef12f7e904fe5f1370873ad07c036abb7f"
    "Archivo-400.ttf|package/400Regular/Archivo_400Regular.ttf|36ce8e83756505d014a7353ae332abc19740448fba9a67007b54923ed2899bfd"
    "Archivo-600.ttf|package/600SemiBold/Archivo_600SemiBold.ttf|6e897cf60256b823bd1c69d62aab9c2950a5ad08ca4f4effd47cc911ce7b54c4"
)

checked() {
    local file="$1" sum="$2"
    [ -f "$file" ] && [ "$(sha256sum "$file" | cut -d' ' -f1)" = "$sum" ]
}

all_present=1
for entry in "${fonts[@]}"; do
    IFS='|' read -r name _ sum <<<"$entry"
    checked "$dest/$name" "$sum" || all_present=0
done
if [ "$all_present" -eq 1 ] && [ -f "$dest/OFL.txt" ]; then
    exit 0
fi

command -v npm >/dev/null 2>&1 || { echo "fetch-fonts: npm is needed to fetch $package" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack "$package" --silent >/dev/null)
tarball="$(ls "$work"/*.tgz)"
tar -xzf "$tarball" -C "$work"

mkdir -p "$dest"
for entry in "${fonts[@]}"; do
    IFS='|' read -r name inner sum <<<"$entry"
    if ! checked "$work/$inner" "$sum"; then
        echo "fetch-fonts: $inner of $package does not match its checksum" >&2
        exit 1
    fi
    cp "$work/$inner" "$dest/$name.part"
    mv "$dest/$name.part" "$dest/$name"
done
cp "$work/package/LICENSE_FONT" "$dest/OFL.txt"
echo "fetch-fonts: Archivo 300, 400 and 600 stored in $dest"
