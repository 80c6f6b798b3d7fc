#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite through CTest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

cd "$build"
# Editor tests open real windows: without a display, give them a virtual X server of their own
# for the length of the run.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" \
        ctest --output-on-failure --parallel "$(nproc)" --timeout 600
fi
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
