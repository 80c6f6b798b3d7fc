#include "../support/ProcessorHarness.h"
#include "../support/Signals.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
    // Level in dB of one frequency in a Hann-windowed stretch of a channel (Goertzel).
    double levelDb (const juce::AudioBuffer<float>& audio, int start, int length, double hz, double rate)
    {
        const double w = 2.0 * M_PI * hz / rate, coeff = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (length - 1));
            windowSum += window;
            const double s = audio.getSample (0, start + i) * window + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        return 20.0 * std::log10 (std::sqrt (power) * 2.0 / windowSum + 1e-30);
    }
}

// The shaper's harmonics are made at four times the rate: those above Nyquist are filtered
// before decimation instead of folding back into the audio band.
TEST (TubeSpectrum, HarmonicsStayInBandAndAliasesAreSuppressed)
{
    const double rate = 48000.0;
    ProcessorHarness h (rate, 512);
    h.set (ParamId::drive, 10.0f);
    h.set (ParamId::bias, 100.0f);
    h.set (ParamId::limiter, 0.0f);
    h.set (ParamId::mode, 5.0f);   // Streaming: no trim
    h.processor.prepareToPlay (rate, 512);

    auto audio = Signals::sine (2, 96000, 9000.0, rate, 0.5f);
    h.run (audio);

    const double fundamental = levelDb (audio, 48000, 48000, 9000.0, rate);
    const double second = levelDb (audio, 48000, 48000, 18000.0, rate);
    EXPECT_GT (second - fundamental, -40.0);                    // the bias makes even harmonics

    // 27, 36 and 45 kHz would fold to 21, 12 and 3 kHz without oversampling.
    for (double alias : { 21000.0, 12000.0, 3000.0 })
    {
        const double relative = levelDb (audio, 48000, 48000, alias, rate) - fundamental;
        EXPECT_LT (relative, -70.0) << alias;
        RecordProperty ("alias_" + std::to_string ((int) alias) + "_db", juce::String (relative, 1).toStdString());
    }
    RecordProperty ("second_harmonic_db", juce::String (second - fundamental, 1).toStdString());
}

TEST (TubeSpectrum, DefaultsColourGently)
{
    const double rate = 48000.0;
    ProcessorHarness h (rate, 512);
    h.set (ParamId::limiter, 0.0f);
    h.set (ParamId::mode, 5.0f);
    h.processor.prepareToPlay (rate, 512);

    auto audio = Signals::sine (2, 96000, 1000.0, rate, 0.25f);
    h.run (audio);
    const double fundamental = levelDb (audio, 48000, 48000, 1000.0, rate);
    const double second = levelDb (audio, 48000, 48000, 2000.0, rate) - fundamental;
    const double third = levelDb (audio, 48000, 48000, 3000.0, rate) - fundamental;

    // A -12 dBFS tone at drive 3 / bias 35 %: audible but low-order, gentle colouring.
    EXPECT_LT (second, -30.0);
    EXPECT_GT (second, -70.0);
    EXPECT_LT (third, -30.0);
    RecordProperty ("second_harmonic_db", juce::String (second, 1).toStdString());
    RecordProperty ("third_harmonic_db", juce::String (third, 1).toStdString());
}
