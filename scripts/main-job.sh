#!/usr/bin/env bash
# Sets up and builds, installs Kelvane.vst3 into the user's VST3 folder and runs the
# main job: print what a host sees of the installed plug-in.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

target="$HOME/.vst3"
mkdir -p "$target"
rm -rf "$target/Kelvane.vst3.new"
cp -r "$build/Kelvane_artefacts/Release/VST3/Kelvane.vst3" "$target/Kelvane.vst3.new"
rm -rf "$target/Kelvane.vst3"
mv "$target/Kelvane.vst3.new" "$target/Kelvane.vst3"
echo "Installed $target/Kelvane.vst3"

"$build/tools/kelvane-inspect" "$target/Kelvane.vst3"
