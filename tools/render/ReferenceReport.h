#pragma once

#include "mastering/ReferenceMatcher.h"

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

// What mastering toward a reference did, for the report and the plot: the curve applied (per
// octave band, at the MATCH amount), and how far the mix and the delivered master are from the
// reference's balance and width, both measured as the reference was, at the sections where the
// mix is loudest (so before and after are the same music).
struct ReferenceReport
{
    ReferenceFingerprint reference;
    std::optional<ReferenceMatcher::Design> design;   // none when KEL AI never listened
    float matchAmount = 1.0f;                         // MATCH, 0 to 1
    std::optional<ReferenceFingerprint> mix, master;

    static ReferenceReport measure (const ReferenceFingerprint& reference, std::optional<ReferenceMatcher::Design> design,
                                    float matchPercent, const juce::AudioBuffer<float>& mixAudio,
                                    const juce::AudioBuffer<float>& masterAudio, double sampleRate);

    struct Octave { double hz; float midDb, sideDb; bool atLimit; };
    // The ten octave bands from 31.5 Hz to 16 kHz of the curve as applied.
    std::vector<Octave> curve() const;

    // The balance difference (see MatchSummary) of the mix and of the master.
    float mixBalanceDb() const;
    float masterBalanceDb() const;
    // Side against mid, as a percentage of the reference's.
    float mixWidthPercent() const;
    float masterWidthPercent() const;

    juce::StringArray lines() const;
    juce::var asJson() const;

    // Side over mid over the bands from 63 Hz to 16 kHz, dB.
    static float widthDb (const ReferenceFingerprint& f);
};
