#pragma once

#include "OfflineRender.h"

// The report printed after a render, as text or as one JSON object.
struct RenderReport
{
    juce::File input, output;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 lengthSamples = 0;
    RenderResult render;
    bool kel = false;
    int listenState = 0;
    float crestDb = 0, hissDb = 0, autoDehiss = 0, autoRevive = 0, autoDrive = 0, autoWarmth = 0, autoTrimDb = 0;

    static RenderReport gather (const juce::File& in, const juce::File& out, const RenderSource& source,
                                const RenderResult& result, KelvaneProcessor& processor);

    juce::String asText() const;
    juce::var asJson() const;
};
