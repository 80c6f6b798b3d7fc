#!/usr/bin/env bash
# Remakes the README's pictures: the plug-in window with kelvane-snapshot (both finishes with
# the demo song at its chorus, the update card offered from docs/example-feed.json) and the
# render's plot of the demo song.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

snapshot="$build/tools/kelvane-snapshot"
docs="$root/docs"
"$snapshot" "$docs/kelvane-gold.png" --finish gold --play demo --at 20 --set kel=on --set mode=Club
"$snapshot" "$docs/kelvane-walnut.png" --finish walnut --play demo --at 20 --set kel=on --set mode=Streaming
"$snapshot" "$docs/kelvane-walnut-1.5x.png" --scale 1.5 --finish walnut --play demo --at 9 --set kel=on
"$snapshot" "$docs/kelvane-update.png" --finish gold --feed "$docs/example-feed.json" --open-update-card
"$build/tools/kelvane-render" --demo "$build/demo/Kelvane-demo.wav" --plot "$docs/kelvane-plot.png" > /dev/null
