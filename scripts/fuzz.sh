#!/usr/bin/env bash
# Runs each fuzz target for the given number of seconds (default 45) from its seed corpus,
# keeping what it learns in the build tree. Needs the sanitizer build (scripts/sanitizers.sh).
# A crashing input is saved as build-asan/fuzz-findings/<target>-crash-… and fails the run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
asan="${KELVANE_ASAN_BUILD_DIR:-$root/build-asan}"
seconds="${1:-45}"
source "$root/scripts/sanitizer-options.sh"

mkdir -p "$asan/fuzz-findings"
for target in state update_documents audio_reader; do
    echo "== fuzz_$target for ${seconds} s"
    learned="$asan/fuzz-corpus/$target"
    mkdir -p "$learned"
    log="$asan/fuzz-findings/$target.log"
    status=0
    "$asan/tests/fuzz/fuzz_$target" "$learned" "$root/tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -print_final_stats=1 -artifact_prefix="$asan/fuzz-findings/$target-" > "$log" 2>&1 || status=$?
    grep -E "^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log" >&2
        echo "fuzz_$target found a fault; the input is in $asan/fuzz-findings" >&2
        exit 1
    fi
done
