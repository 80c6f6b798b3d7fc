#include "ListenAnalyzer.h"
#include "LoudnessHistogram.h"

void ListenAnalyzer::prepare (double) {}

void ListenAnalyzer::relisten (LoudnessHistogram& loudness) noexcept
{
    noiseFloor = 1.0f;
    loudness.clear();
    telemetry.listenState.store ((int) ListenState::Listening);
}

void ListenAnalyzer::measure (const float*, const float*, int) noexcept {}

void ListenAnalyzer::finishBlock (int, LoudnessHistogram&, const TargetMode&) noexcept {}
