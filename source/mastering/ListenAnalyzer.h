#pragma once

#include "../engine/EngineTelemetry.h"

class LoudnessHistogram;
struct TargetMode;

// The automatic listening: measures the input per sample, decides every three seconds whether
// the window belongs to the loudest section so far and, if so, publishes crest factor, hiss
// and the automatic settings in the telemetry. Runs on the audio thread only.
class ListenAnalyzer
{
public:
    explicit ListenAnalyzer (EngineTelemetry& telemetryToPublish) : telemetry (telemetryToPublish) {}

    void prepare (double sampleRate);
    void relisten (LoudnessHistogram& loudness) noexcept;
    void measure (const float* first, const float* last, int numSamples) noexcept;
    void finishBlock (int numSamples, LoudnessHistogram& loudness, const TargetMode& mode) noexcept;

    float getNoiseFloor() const noexcept { return noiseFloor; }

private:
    EngineTelemetry& telemetry;
    float noiseFloor = 1.0f;
};
