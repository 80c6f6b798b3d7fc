#pragma once

#include "render/OfflineRender.h"

#include <memory>

// Audio played into the processor before the picture is taken: the built-in demo song or a
// file, and the moment to stop at.
struct Playback
{
    std::unique_ptr<RenderSource> source;
    juce::int64 stopAt = 0;   // samples
    juce::int64 played = 0;   // samples processed so far

    // Opens the demo ("demo") or a WAV, AIFF or FLAC file (mono or stereo), stopping at
    // `atSeconds` (negative: the end). Returns nullopt and sets error on failure.
    static std::optional<Playback> open (const juce::String& what, double atSeconds, juce::String& error);
};

// Prepares the processor for the source, then processes the audio up to the stretch before
// the stop as fast as it can. The rest (`settleSeconds`, or all of it when shorter) is left
// for playInRealTime, with an editor open.
void playUpToSettling (Playback& playback, KelvaneProcessor& processor, double settleSeconds);

// Plays what is left up to the stop, block by block at the pace of real time, running the
// message loop in between so the editor's meters move as they would in a host.
void playInRealTime (Playback& playback, KelvaneProcessor& processor);
