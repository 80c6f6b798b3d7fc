#!/usr/bin/env bash
# Sets up and builds, installs Kelvane.vst3 into the user's VST3 folder, shows what a host
# sees of it, then runs the main job: master the built-in demo song with KEL AI on for the
# Streaming target and report its loudness before and after.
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
echo

mkdir -p "$build/demo"
"$build/tools/kelvane-render" --demo "$build/demo/Kelvane-demo.wav"
