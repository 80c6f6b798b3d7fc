#pragma once

#include "ListenState.h"
#include "TrimForecast.h"
#include "dsp/FloatBiquad.h"
#include "dsp/StereoView.h"

#include <array>
#include <climits>

#include <juce_dsp/juce_dsp.h>

class LoudnessLoop;
struct TargetMode;

// The automatic listening. Per sample it follows the input's peak, energy, level and hiss
// (the 7 kHz high-passed mid) and tracks the noise floor of quiet passages; every three
// seconds it decides whether the window belongs to the loudest section so far and, if so,
// decides crest factor, hiss and the automatic settings, then the state Remastered. Once it
// has a result, every window also corrects the trim toward the target's loudness goal, from
// the master's loudness as the loop measured it.
// Audio thread only: the processor publishes the result for the editor once per block, and
// requests from other threads go through the processor.
class ListenAnalyzer
{
public:
    // What the analysis has decided so far, in the knobs' own units.
    struct Result
    {
        ListenState state = ListenState::Idle;
        float crestDb = 0.0f, hissDb = -30.0f, sectionLevelDb = -14.0f;
        float autoDehiss = 0.0f, autoRevive = 0.0f, autoDrive = 3.0f, autoWarmth = 50.0f, autoTrimDb = 0.0f;
        // Where the trim leads: the whole song's forecast integrated loudness, what the limiter
        // takes from the loudest section, and how far under the target's goal the master stays
        // when the limiting budget (or the trim's range) stops it.
        float forecastLufs = -70.0f, limitingLu = 0.0f, heldLu = 0.0f;
        TrimForecast::Held held = TrimForecast::Held::no;

        bool isRemastered() const noexcept { return state == ListenState::Remastered; }
    };

    const Result& getResult() const noexcept { return result; }

    // KEL AI switched off: nothing is listening any more (a finished result is kept).
    void stop() noexcept { result.state = ListenState::Idle; }

    // windowLength: samples of music per decision (three seconds' worth).
    void prepare (double sampleRate, int windowLength);
    void relisten (LoudnessLoop& loudness) noexcept;
    // The trim exactly where the forecast puts it, without the hysteresis of playback: for a
    // bounce after listening, once the whole song has been heard. Only with a result.
    void settle (LoudnessLoop& loudness, const TargetMode& mode) noexcept;

    // After prepare and every relisten the analysis waits for the first sample of music:
    // digital silence before a song (a host idling, a pre-roll) does not count toward a window,
    // the loudness or the quiet statistics, so the windows start with the music.
    bool isAwaitingMusic() const noexcept { return awaitingMusic; }
    void hearMusic() noexcept { awaitingMusic = false; }
    // The first sample at or above -90 dBFS in either channel, or the block's length.
    static int firstMusicSample (ConstStereoView block) noexcept;

    // Samples left in the current window; a block passed to finishBlock must not exceed it.
    int samplesUntilWindowEnd() const noexcept { return windowLength - windowSamples; }
    void measure (ConstStereoView block) noexcept;
    // True when the block ended a window (and the analysis decided).
    bool finishBlock (int numSamples, LoudnessLoop& loudness, const TargetMode& mode) noexcept;
    // The RMS level of the last window that ended, dBFS (-200 when it was mostly skipped).
    float lastWindowLevelDb() const noexcept { return lastWindowLevel; }

    // The hiss level of quiet passages, linear; 1 while none has been measured.
    float getNoiseFloor() const noexcept { return noiseFloor; }

private:
    void decide (LoudnessLoop& loudness, const TargetMode& mode) noexcept;
    void decideTrim (LoudnessLoop& loudness, const TargetMode& mode, bool settling) noexcept;
    void clearWindow() noexcept;

    Result result;
    double sampleRate = 44100.0;

    int windowLength = 132300, windowSamples = 0;
    float lastWindowLevel = -200.0f;
    bool awaitingMusic = true;
    double windowPeak = 0.0, windowEnergy = 0.0;
    double windowHeard = 0.0;   // samples measured; fewer than windowSamples when blocks were skipped
    FloatBiquad hissFilter;
    float hissEnvelope = 0.0f, levelEnvelope = 0.0f, envelopeRelease = 0.0f;
    int samplesUntilSettled = 0;   // counts down after prepare (the envelopes start from zero), stays at 0
    float loudestLevel = -200.0f;
    float noiseFloor = 1.0f, floorRise = 1.0f;
    double quietSum = 0.0, quietMax = 0.0;
    int quietCount = 0;
    std::array<float, 9> crestRing {};
    int crestCount = 0;
};
