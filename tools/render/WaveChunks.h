#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A WAVE file's chunks (RIFF, RF64 or BW64), walked before libsndfile sees the file. libsndfile
// 1.2.0 never returns from opening some damaged ones (found by fuzzing: a data chunk claiming
// 1.6 GB of a 1 kB file, an RF64 without its ds64, RF64 headers whose 64-bit sizes its parser
// reads apart from their chunks, a LIST whose subchunk claims nearly 4 GB). So a WAVE file is only
// opened when its chunks up to the audio lie within it and its LIST chunks hold together; and an
// RF64 or BW64 file is never parsed by libsndfile at all: it is given a plain header made here
// (ds64, the file's fmt and LIST chunks, data) with the file's audio behind it.
struct WaveChunks
{
    enum class Verdict { notWave, fits, damaged };

    Verdict verdict = Verdict::notWave;
    // RF64 and BW64 only: the header to read instead of the file's, and the audio's place in
    // the file. Empty for RIFF files, which libsndfile reads as they are.
    std::vector<char> rf64Head;
    juce::int64 audioStart = 0, audioBytes = 0;

    static WaveChunks walk (juce::InputStream& in);
};
