#!/usr/bin/env bash
# Builds the test suites with clang and AddressSanitizer + UndefinedBehaviorSanitizer (the
# fuzz targets in the same tree) and runs them; then builds the suites that run threads with
# ThreadSanitizer and runs those. Any finding fails the run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_BUILD_DIR:-$root/build}"
asan="${KELVANE_ASAN_BUILD_DIR:-$root/build-asan}"
tsan="${KELVANE_TSAN_BUILD_DIR:-$root/build-tsan}"
"$root/scripts/setup.sh"
source "$root/scripts/sanitizer-options.sh"
source "$root/scripts/phase-clock.sh"

configure() {   # build dir, sanitizers, extra options
    local dir="$1" sanitizers="$2"
    shift 2
    local name
    name="build: $(basename "$dir")"
    if [ ! -f "$dir/build.ninja" ]; then
        # The pictures come from the normal build (the generator is not what is tested here).
        CC=clang CXX=clang++ phase "configure: $(basename "$dir")" cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
            -DKELVANE_SANITIZE="$sanitizers" -DKELVANE_BUILD_BENCHMARKS=OFF \
            -DKELVANE_ARTWORK_FROM="$build/resources/artwork" "$@"
    fi
    phase "$name" cmake --build "$dir" --parallel "$(nproc)"
}

# Whole songs processed in blocks of one or two samples, checked bit for bit, run at eleven
# sample rates, rendered up to four times over or behind four lengths of silence take minutes each under the sanitizers and
# take no code path the other tests miss (those run blocks of one sample, several rates, the demo
# and the loudness search on shorter material too); the normal suite runs them. So do the
# meter's long conformance signals (EBU Tech 3341 and 3342, whose paths the block-split and
# reset tests take with blocks of one sample) and COMPARE's four mixes of half a minute and more
# on four targets (whose paths its crossfade and settling tests take). KEL AI's landing on each
# target's loudness goal plays a minute-long song on every target twice; the loop's paths are
# taken by the analysis tests and by the shorter songs at other rates.
whole_song_exactness='TinyBlocksSoundExactlyLikeLargeOnes|TheSameSongMastersTheSameAfterAnyAmountOfSilence|EveryBlockSizeGivesTheSameAudio|^NullTest[.]|^SampleRateRange[.]|TheDemoShowsWhatKelAiDoesAndSaysWhy|TargetLoudnessIsReachedWithTheCeilingHeld|^Bs1770Meter[.]Tech334[12]|^Compare[.]TheOriginalPlaysAtTheMastersShortTermLoudness|^LoudnessGoal[.]EveryTargetLandsOnItsGoal'

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure "$asan" address,undefined -DKELVANE_FUZZ=ON
phase "suite: build-asan" bash -c 'cd "$1" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -E "$2"' _ "$asan" "$whole_song_exactness"

echo "== ThreadSanitizer"
configure "$tsan" thread
phase "suite: build-tsan" bash -c 'cd "$1" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -E "$2"' _ "$tsan" "$whole_song_exactness"
