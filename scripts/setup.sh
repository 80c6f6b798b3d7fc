#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, fetches the pinned typefaces and builds.
# Safe to run again: every step skips what is already done.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"
source "$root/scripts/phase-clock.sh"

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source libflac-dev libcurl4-gnutls-dev
    libgtest-dev libbenchmark-dev libebur128-dev libsndfile1-dev libsoxr-dev
    xvfb xauth lilv-utils libxtst-dev
    clang libclang-rt-14-dev llvm lld ccache
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# Node.js may come from another source that bundles npm; only ask Debian when absent.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    install_packages() {
        "${sudo_cmd[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    }
    phase "set-up: Debian packages" install_packages
fi

fonts="$root/resources/fonts"
if [ ! -f "$fonts/node_modules/.package-lock.json" ] || [ "$fonts/package-lock.json" -nt "$fonts/node_modules/.package-lock.json" ]; then
    echo "Fetching typefaces (npm ci)"
    phase "set-up: typefaces (npm ci)" bash -c 'cd "$1" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error' _ "$fonts"
fi

if [ ! -f "$build/build.ninja" ]; then
    phase "configure: normal" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
phase "build: normal (Release)" cmake --build "$build" --parallel "$(nproc)"
