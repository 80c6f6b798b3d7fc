#include "LookaheadLimiter.h"
#include "dsp/OnePole.h"

#include <algorithm>
#include <cmath>

void LookaheadLimiter::prepare (double sampleRate, int maximumBlockSize)
{
    lookahead = lookaheadFor (sampleRate);
    // Long enough for a block and the look-ahead, and for the true-peak estimator's history.
    delayFirst.assign ((size_t) (std::max (std::max (1, maximumBlockSize) + lookahead, TruePeakEstimator::taps) + 4), 0.0f);
    delayLast.assign (delayFirst.size(), 0.0f);
    queue.assign ((size_t) (lookahead + 4), Entry { 1.0f, 0 });
    rampWindow.assign ((size_t) lookahead, 1.0f);

    slowRelease = onePoleCoefficient (0.150, sampleRate);
    fastRelease = onePoleCoefficient (0.035, sampleRate);
    longOverThreshold = std::max (1, (int) (0.005 * sampleRate));
    fadeStep = (float) (1.0 / (0.020 * sampleRate));

    blockCapacity = std::max (1, maximumBlockSize);
    estimator.prepare (blockCapacity);
    truePeaks.assign ((size_t) (blockCapacity + TruePeakEstimator::paddingAfter), 0.0f);
    shortRamp = std::max (1, lookahead - 2 * TruePeakEstimator::delay + 1);
    reset();
}

void LookaheadLimiter::reset() noexcept
{
    std::fill (delayFirst.begin(), delayFirst.end(), 0.0f);
    std::fill (delayLast.begin(), delayLast.end(), 0.0f);
    writeIndex = 0;
    std::fill (queue.begin(), queue.end(), Entry { 1.0f, 0 });
    queueHead = queueTail = 0;
    sampleCounter = 0;
    smoothedGain = 1.0f;
    release = slowRelease;
    overRun = 0;
    std::fill (rampWindow.begin(), rampWindow.end(), 1.0f);
    rampIndex = 0;
    rampSum = (float) lookahead;
    fade = enabled ? 1.0f : 0.0f;   // starts where the switch stands, without a fade
    estimator.reset();
    truePeakRunning = false;
}

// Picks up from the sample-peak detector: the estimator's history is the input the delay holds,
// and the short ramp sums the newest entries of the shared window.
void LookaheadLimiter::startTruePeaks() noexcept
{
    const auto ringLength = (int) delayFirst.size();
    float first[TruePeakEstimator::taps], last[TruePeakEstimator::taps];
    for (int k = 0; k < TruePeakEstimator::taps; ++k)
    {
        const auto index = (size_t) ((writeIndex - TruePeakEstimator::taps + k + 2 * ringLength) % ringLength);
        first[k] = delayFirst[index];
        last[k] = delayLast[index];
    }
    estimator.continueFrom (first, last);

    shortRampIndex = (rampIndex - shortRamp + lookahead) % lookahead;
    shortRampSum = 0.0f;
    for (int k = 1; k <= shortRamp; ++k)
        shortRampSum += rampWindow[(size_t) ((rampIndex - k + lookahead) % lookahead)];
    truePeakRunning = true;
}

void LookaheadLimiter::process (StereoView block) noexcept
{
    if (! truePeak)
    {
        truePeakRunning = false;
        processSamples<false> (block, nullptr);
        return;
    }

    if (! truePeakRunning)
        startTruePeaks();

    for (int start = 0; start < block.numSamples; start += blockCapacity)
    {
        const int n = std::min (blockCapacity, block.numSamples - start);
        const StereoView part { block.left + start, block.right != nullptr ? block.right + start : nullptr, n };
        estimator.process ({ part.left, part.right, n }, truePeaks.data());
        processSamples<true> (part, truePeaks.data());
    }
}

template <bool detectTruePeaks>
void LookaheadLimiter::processSamples (StereoView block, const float* estimates) noexcept
{
    float* first = block.left;
    float* last = block.last();
    const int numSamples = block.numSamples;
    const auto capacity = (int) queue.size();
    const auto ringLength = (int) delayFirst.size();
    const auto window = (std::int64_t) lookahead + 1;
    const auto invLookahead = 1.0f / (float) lookahead;
    const float limit = detectTruePeaks ? ceiling * truePeakAllowance : ceiling;
    double blockGainSum = 0.0;
    const float invShortRamp = 1.0f / (float) shortRamp;

    for (int i = 0; i < numSamples; ++i)
    {
        float peak;
        if constexpr (detectTruePeaks)
            peak = estimates[i];
        else
            peak = std::max (std::abs (first[i]), std::abs (last[i]));
        const float wanted = peak > limit ? limit / peak : 1.0f;

        // Sliding minimum of the wanted gain over the last L + 1 samples.
        while (queueHead != queueTail)
        {
            const int newest = (queueTail + capacity - 1) % capacity;
            if (queue[(size_t) newest].value < wanted)
                break;
            queueTail = newest;
        }
        queue[(size_t) queueTail] = { wanted, sampleCounter };
        queueTail = (queueTail + 1) % capacity;
        while (queue[(size_t) queueHead].sampleNumber <= sampleCounter - window)
            queueHead = (queueHead + 1) % capacity;
        const float held = queue[(size_t) queueHead].value;

        if (wanted < 1.0f)
        {
            ++overRun;
        }
        else if (overRun > 0)
        {
            release = overRun >= longOverThreshold ? slowRelease : fastRelease;
            overRun = 0;
        }

        if (smoothedGain > held)
            smoothedGain = held;
        else
            smoothedGain += (held - smoothedGain) * (1.0f - release);

        if constexpr (detectTruePeaks)
        {
            shortRampSum += smoothedGain - rampWindow[(size_t) shortRampIndex];
            shortRampIndex = shortRampIndex + 1 == lookahead ? 0 : shortRampIndex + 1;
        }
        rampSum += smoothedGain - rampWindow[(size_t) rampIndex];
        rampWindow[(size_t) rampIndex] = smoothedGain;
        rampIndex = rampIndex + 1 == lookahead ? 0 : rampIndex + 1;
        float gain;
        if constexpr (detectTruePeaks)
            gain = std::clamp (shortRampSum * invShortRamp, 0.0f, 1.0f);
        else
            gain = std::clamp (rampSum * invLookahead, 0.0f, 1.0f);

        fade = enabled ? std::min (1.0f, fade + fadeStep) : std::max (0.0f, fade - fadeStep);
        if (fade < 1.0f)
            gain = 1.0f + (gain - 1.0f) * fade;

        const int readIndex = (writeIndex - lookahead + ringLength) % ringLength;
        float a = delayFirst[(size_t) readIndex] * gain;
        float b = delayLast[(size_t) readIndex] * gain;
        delayFirst[(size_t) writeIndex] = first[i];
        delayLast[(size_t) writeIndex] = last[i];
        writeIndex = writeIndex + 1 == ringLength ? 0 : writeIndex + 1;

        if (fade >= 1.0f)
        {
            a = std::clamp (a, -ceiling, ceiling);
            b = std::clamp (b, -ceiling, ceiling);
        }

        first[i] = a;
        last[i] = b;
        blockGainSum += gain;
        ++sampleCounter;
    }
    gainSum += blockGainSum;
}
