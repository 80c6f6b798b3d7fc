#pragma once

#include "ReferenceFingerprint.h"

#include <optional>
#include <string>

// Makes a reference's fingerprint from its audio, off the audio thread: BS.1770 loudness,
// loudness range and true peak of the whole song, and the mid and side spectra of its loudest
// sections. A reference it cannot use is refused with the reason, in words a user can act on.
namespace ReferenceAnalysis
{
    constexpr double shortestSeconds = 10.0;
    constexpr double sectionSeconds = 3.0;   // KEL AI's window

    struct Outcome
    {
        std::optional<ReferenceFingerprint> fingerprint;
        std::string problem;   // why there is none
    };

    // Why a reference of referenceChannels cannot be matched by a song of songChannels, or empty.
    std::string pairingProblem (int referenceChannels, int songChannels);

    // channels[c] for c < numChannels (1 or 2), numSamples each. With chooseBy (the same shape),
    // the sections whose spectra are taken are those loudest in chooseBy rather than in the
    // audio itself: a master measured where its mix was loudest, the same music before and after.
    Outcome analyse (const float* const* channels, int numChannels, int numSamples, double sampleRate, const std::string& name,
                     const float* const* chooseBy = nullptr);
}
