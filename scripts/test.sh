#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite through CTest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
