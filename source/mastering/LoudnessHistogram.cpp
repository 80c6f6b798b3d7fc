#include "LoudnessHistogram.h"

void LoudnessHistogram::prepare (double) { windowOutputPeak = 0.0; }

void LoudnessHistogram::clear() noexcept { windowOutputPeak = 0.0; }

void LoudnessHistogram::process (const float*, const float*, int) noexcept {}

float LoudnessHistogram::integratedLoudness() const noexcept { return -70.0f; }
