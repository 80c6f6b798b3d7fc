#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite: the CTest suites on the normal build,
# the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer, the threaded
# suites built with ThreadSanitizer, and each fuzz target for a short time on its corpus.
#   --quick   the CTest suites on the normal build only
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"

# The whole run is timed from here, across the restart under the virtual X server.
export KELVANE_TEST_STARTED="${KELVANE_TEST_STARTED:-$(date +%s)}"

# Editor tests open real windows: without a display, give them a virtual X server of their own
# for the length of the run. It is wide, so the window that receives real pointer input sits
# clear of the windows other tests open at the left at the same time; only on this server do
# tests move the pointer. -noreset: the server must not reset whenever its last client leaves,
# or a test connecting at that moment is cut off.
if [ -z "${DISPLAY:-}" ]; then
    "$root/scripts/setup.sh"
    export KELVANE_VIRTUAL_DISPLAY=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 3200x1200x24 -nolisten tcp -noreset" "$0" "$@"
fi

source "$root/scripts/phase-clock.sh"
"$root/scripts/setup.sh"
phase "suite: normal" bash -c 'cd "$1" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600' _ "$build"

if [ "${1:-}" != "--quick" ]; then
    "$root/scripts/sanitizers.sh"
    phase "fuzzing" "$root/scripts/fuzz.sh" "${KELVANE_FUZZ_SECONDS:-45}"
fi
echo "== phase: $(printf '%-34s %5d s' "all" $(( $(date +%s) - KELVANE_TEST_STARTED )))"
