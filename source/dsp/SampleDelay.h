#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// Whole-sample delay for up to two channels, processed a block at a time with plain copies
// into and out of a ring that holds the delay plus one block.
class SampleDelay
{
public:
    void prepare (int delaySamples, int maximumBlockSize)
    {
        delay = std::max (0, delaySamples);
        length = delay + std::max (1, maximumBlockSize);
        for (auto& ring : rings)
            ring.assign ((size_t) length, 0.0f);
        writeIndex = { 0, 0 };
    }

    int getDelay() const noexcept { return delay; }

    // Empties the delay: silence comes out until new input has gone through.
    void clear() noexcept
    {
        for (auto& ring : rings)
            std::fill (ring.begin(), ring.end(), 0.0f);
    }

    // out may equal in. numSamples must not exceed the prepared block size.
    void process (int channel, const float* in, float* out, int numSamples) noexcept
    {
        auto* ring = rings[(size_t) channel].data();
        auto& w = writeIndex[(size_t) channel];

        copyIntoRing (ring, w, in, numSamples);
        copyOutOfRing (ring, (w - delay + length) % length, out, numSamples);
        w = (w + numSamples) % length;
    }

private:
    void copyIntoRing (float* ring, int start, const float* in, int n) const noexcept
    {
        const int first = std::min (n, length - start);
        std::memmove (ring + start, in, sizeof (float) * (size_t) first);
        std::memmove (ring, in + first, sizeof (float) * (size_t) (n - first));
    }

    void copyOutOfRing (const float* ring, int start, float* out, int n) const noexcept
    {
        const int first = std::min (n, length - start);
        std::memmove (out, ring + start, sizeof (float) * (size_t) first);
        std::memmove (out + first, ring, sizeof (float) * (size_t) (n - first));
    }

    int delay = 0, length = 1;
    std::array<std::vector<float>, 2> rings;
    std::array<int, 2> writeIndex { 0, 0 };
};
