#pragma once

// Stereo-linked sample-peak limiter with a fixed look-ahead; the whole delay stays in the
// path whether the limiter is switched on or off, so the plug-in's latency never changes.
class LookaheadLimiter
{
public:
    // max(8, floor(0.003 × rate)) samples: 132 at 44.1 kHz, 144 at 48 kHz.
    static int lookaheadFor (double sampleRate) noexcept
    {
        const auto samples = static_cast<int> (0.003 * sampleRate);
        return samples > 8 ? samples : 8;
    }
};
