#include "LookaheadLimiter.h"
#include "../engine/OnePole.h"

#include <algorithm>
#include <cmath>

void LookaheadLimiter::prepare (double sampleRate, int maximumBlockSize)
{
    lookahead = lookaheadFor (sampleRate);
    delayFirst.assign ((size_t) (std::max (1, maximumBlockSize) + lookahead + 4), 0.0f);
    delayLast.assign (delayFirst.size(), 0.0f);
    queue.assign ((size_t) (lookahead + 4), Entry { 1.0f, 0 });
    rampWindow.assign ((size_t) lookahead, 1.0f);

    slowRelease = onePoleCoefficient (0.150, sampleRate);
    fastRelease = onePoleCoefficient (0.035, sampleRate);
    longOverThreshold = std::max (1, (int) (0.005 * sampleRate));
    fadeStep = (float) (1.0 / (0.020 * sampleRate));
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
}

void LookaheadLimiter::process (StereoView block) noexcept
{
    float* first = block.left;
    float* last = block.last();
    const int numSamples = block.numSamples;
    const auto capacity = (int) queue.size();
    const auto ringLength = (int) delayFirst.size();
    const auto window = (std::int64_t) lookahead + 1;
    const auto invLookahead = 1.0f / (float) lookahead;

    for (int i = 0; i < numSamples; ++i)
    {
        const float peak = std::max (std::abs (first[i]), std::abs (last[i]));
        const float wanted = peak > ceiling ? ceiling / peak : 1.0f;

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

        rampSum += smoothedGain - rampWindow[(size_t) rampIndex];
        rampWindow[(size_t) rampIndex] = smoothedGain;
        rampIndex = rampIndex + 1 == lookahead ? 0 : rampIndex + 1;
        float gain = std::clamp (rampSum * invLookahead, 0.0f, 1.0f);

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
        ++sampleCounter;
    }
}
