#!/usr/bin/env bash
# Fuzzing, as a habit:
#   scripts/fuzz.sh [SECONDS] [TARGET...]   runs each target (default: all three) for SECONDS
#                                           (default 45) from its seed corpus plus what earlier
#                                           runs learned, and keeps what it learns
#   scripts/fuzz.sh --merge [MAX]           folds what the runs learned into the seed corpora in
#                                           tests/fuzz/corpus, minimised by libFuzzer's merge
#                                           (at most MAX files a target, default 300; the
#                                           regression-* files always stay)
# Needs the sanitizer build (scripts/sanitizers.sh). A crashing input is saved as
# build-asan/fuzz-findings/<target>-crash-… and fails the run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
asan="${KELVANE_ASAN_BUILD_DIR:-$root/build-asan}"
source "$root/scripts/sanitizer-options.sh"
all_targets=(state update_documents audio_reader)

if [ "${1:-}" = "--merge" ]; then
    most="${2:-300}"
    for target in "${all_targets[@]}"; do
        seeds="$root/tests/fuzz/corpus/$target"
        learned="$asan/fuzz-corpus/$target"
        merged="$(mktemp -d)"
        mkdir -p "$learned"
        "$asan/tests/fuzz/fuzz_$target" -merge=1 "$merged" "$seeds" "$learned" > "$asan/fuzz-merge-$target.log" 2>&1
        cp "$seeds"/regression-* "$merged"/ 2>/dev/null || true
        count="$(find "$merged" -type f | wc -l)"
        if [ "$count" -gt "$most" ]; then
            echo "fuzz_$target: $count files after merging, more than $most; the seed corpus is left as it was" >&2
            rm -rf "$merged"
            continue
        fi
        find "$seeds" -type f ! -name 'regression-*' -delete
        cp -n "$merged"/* "$seeds"/
        rm -rf "$merged"
        echo "fuzz_$target: $(find "$seeds" -type f | wc -l) files in tests/fuzz/corpus/$target"
    done
    exit 0
fi

seconds="${1:-45}"
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=("${all_targets[@]}")

mkdir -p "$asan/fuzz-findings"
for target in "${targets[@]}"; do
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
