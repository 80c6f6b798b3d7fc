#!/usr/bin/env bash
# Sets up and builds, installs Kelvane.vst3 and Kelvane.lv2 into the user's plug-in folders, shows what a host
# sees of it, then runs the main job: master the built-in demo song with KEL AI on for the
# Streaming target and report its loudness before and after.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

# Each bundle is copied beside its old self and swapped in, so a host never sees half of one.
install_bundle() {   # built bundle, user folder
    local bundle="$1" target="$2" name
    name="$(basename "$bundle")"
    mkdir -p "$target"
    rm -rf "$target/$name.new"
    cp -r "$bundle" "$target/$name.new"
    rm -rf "$target/$name"
    mv "$target/$name.new" "$target/$name"
    echo "Installed $target/$name"
}
install_bundle "$build/Kelvane_artefacts/Release/VST3/Kelvane.vst3" "$HOME/.vst3"
install_bundle "$build/Kelvane_artefacts/Release/LV2/Kelvane.lv2" "$HOME/.lv2"

"$build/tools/kelvane-inspect" "$HOME/.vst3/Kelvane.vst3"
echo

mkdir -p "$build/demo"
"$build/tools/kelvane-render" --demo "$build/demo/Kelvane-demo.wav"
