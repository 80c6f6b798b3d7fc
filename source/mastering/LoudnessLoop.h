#pragma once

#include "TrimForecast.h"
#include "dsp/KWeightedSum.h"
#include "dsp/StereoView.h"

#include <vector>

// KEL AI's ear on the master: the loudness of the music just before the trim and of the
// master just after the limiter (before the dry/wet mix and the output knob, which are the
// user's own offsets), measured in step as BS.1770 gating blocks (400 ms, every 100 ms) and
// handed to the forecast that decides the trim. Only what the analysis listens to is measured.
// Audio thread; no allocation after prepare.
class LoudnessLoop
{
public:
    // The forecast's history survives prepare (as the rest of the analysis does); a block under
    // way is dropped.
    void prepare (double sampleRate, int maximumBlockSize);
    // Forgets the song: RE-LISTEN, or KEL AI switched on.
    void clear() noexcept;

    // The stretch as it reaches the trim; kept until hearMaster.
    void hearBeforeTrim (ConstStereoView music) noexcept;
    // The same stretch after the trim (gainDb) and the limiter, whose ceiling is ceilingDb.
    void hearMaster (ConstStereoView master, float gainDb, float ceilingDb) noexcept;

    TrimForecast& forecast() noexcept { return trimForecast; }

private:
    void finishStep (double ceilingDb) noexcept;
    // Filters at rest, no block under way (the song's history is kept).
    void startBlocksAgain() noexcept;

    KWeighting weighting {};
    std::array<KWeightedLane, 4> lanes {};
    std::vector<float> beforeFirst, beforeLast, silence;
    int beforeSamples = 0;

    int samplesPerStep = 4800, samplesInStep = 0;
    struct Step { double beforeTrim = 0, beforeLimiter = 0, afterLimiter = 0, peak = 0; };
    Step current;                     // sums over the step so far
    std::array<Step, 4> recent {};    // the last four steps' mean squares: one gating block
    int stepsHeard = 0;

    TrimForecast trimForecast;
};
