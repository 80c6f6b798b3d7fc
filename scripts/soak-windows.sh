#!/usr/bin/env bash
# Runs the real-pointer and hosted tests of one build tree many times in a row with a CPU hog
# on every core beside them, and counts the runs that failed. A test that fails even once here
# has a wait that depends on the machine's speed: mend the wait, never retry the test.
#   scripts/soak-windows.sh [BUILD_DIR] [RUNS]     (defaults: build, 20)
# Sanitizer trees skip the same whole-song tests as their suites do.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-20}"

if [ -z "${DISPLAY:-}" ]; then
    export KELVANE_VIRTUAL_DISPLAY=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 3200x1200x24 -nolisten tcp -noreset" "$0" "$dir" "$runs"
fi
source "$root/scripts/sanitizer-options.sh"

hogs=()
stop_hogs() { if ((${#hogs[@]})); then kill "${hogs[@]}" 2>/dev/null || true; fi; }
trap stop_hogs EXIT
if command -v stress-ng >/dev/null 2>&1; then
    stress-ng --cpu "$(nproc)" --quiet & hogs+=($!)
else
    for _ in $(seq "$(nproc)"); do yes > /dev/null & hogs+=($!); done
fi

suites='^(HostedKelvane|HostedKelvaneLv2|VST3Threads|Lv2Tools)[.]'
skip='^$'
if grep -q '^KELVANE_SANITIZE:STRING=.\+' "$dir/CMakeCache.txt"; then
    skip="$(sed -n "s/^whole_song_exactness='\(.*\)'$/\1/p" "$root/scripts/sanitizers.sh")"
fi

failed=0
log="$dir/soak-windows.log"
: > "$log"
for run in $(seq "$runs"); do
    start=$(date +%s)
    if (cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -R "$suites" -E "$skip") >> "$log" 2>&1; then
        result=passed
    else
        result=FAILED
        failed=$((failed + 1))
    fi
    echo "run $run of $runs: $result in $(( $(date +%s) - start )) s"
done
tests="$(cd "$dir" && ctest -N -R "$suites" -E "$skip" | sed -n 's/^Total Tests: //p')"
echo "$(basename "$dir"): $runs runs of $tests tests under load, $failed failed (log: $log)"
[ "$failed" -eq 0 ]
