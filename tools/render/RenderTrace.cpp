#include "RenderTrace.h"

#include <cmath>

RenderTrace::RenderTrace (double sampleRate)
    : rate (sampleRate), window ((size_t) fftSize)
{
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * (float) std::cos (2.0 * M_PI * i / fftSize);
    pending = { 0.0, -INFINITY, -INFINITY, 0.0f, 0.0f };
}

void RenderTrace::afterBlock (const ProcessorTelemetry& t, double seconds)
{
    // Within each 100 ms: the latest loudness, the deepest reductions.
    pending.inputShortTermLufs = t.originalShortTermLufs.load();
    pending.outputShortTermLufs = t.shortTermLufs.load();
    pending.glueDb = std::min (pending.glueDb, t.glueGainReductionDb.load());
    pending.limiterDb = std::min (pending.limiterDb, t.limiterGainReductionDb.load());
    while (seconds >= nextPointAt)
    {
        pending.seconds = nextPointAt;
        timeline.push_back (pending);
        pending.glueDb = pending.limiterDb = 0.0f;
        nextPointAt += 0.1;
    }
}

void RenderTrace::listening (const ProcessorTelemetry& t, double seconds)
{
    // A newly accepted loudest window changes the section level: the three seconds before.
    const int state = t.listenState.load();
    const float level = t.sectionLevelDb.load();
    if (state == (int) ListenState::Remastered && (lastListenState != state || level != lastSectionLevel))
    {
        const Section s { std::max (0.0, seconds - 3.0), seconds };
        if (! sections.empty() && s.start <= sections.back().end)
            sections.back().end = s.end;
        else
            sections.push_back (s);
    }
    lastListenState = state;
    lastSectionLevel = level;
}

void RenderTrace::add (Spectrum& spectrum, const float* const* audio, int channels, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += audio[c][i];
        spectrum.frame[(size_t) spectrum.filled] = sum / (float) channels;
        if (++spectrum.filled == fftSize)
        {
            analyse (spectrum);
            spectrum.filled = 0;
        }
    }
}

void RenderTrace::analyse (Spectrum& spectrum)
{
    auto& scratch = spectrum.scratch;
    std::fill (scratch.begin(), scratch.end(), 0.0f);
    for (int i = 0; i < fftSize; ++i)
        scratch[(size_t) i] = spectrum.frame[(size_t) i] * window[(size_t) i];
    spectrum.fft.performFrequencyOnlyForwardTransform (scratch.data(), true);
    for (size_t k = 0; k < spectrum.power.size(); ++k)
        spectrum.power[k] += (double) scratch[k] * scratch[k];
    ++spectrum.frames;
}

const std::vector<double>& RenderTrace::bandCentres()
{
    static const std::vector<double> centres = [] {
        std::vector<double> c;
        for (int k = -34; k <= 26; ++k)   // 19.7 Hz ... 20.2 kHz around 1 kHz
            c.push_back (1000.0 * std::pow (2.0, k / 6.0));
        return c;
    }();
    return centres;
}

std::vector<double> RenderTrace::spectrumDb (const Spectrum& spectrum) const
{
    // A full-scale sine reads 0 dB in its band: the Hann window's coherent gain is a half.
    const auto& power = spectrum.power;
    const double scale = spectrum.frames > 0 ? 1.0 / ((double) spectrum.frames * std::pow (fftSize * 0.25, 2.0)) : 0.0;
    std::vector<double> bands;
    for (double centre : bandCentres())
    {
        const double low = centre / std::pow (2.0, 1.0 / 12.0), high = centre * std::pow (2.0, 1.0 / 12.0);
        const auto binOf = [this] (double hz) { return hz * fftSize / rate; };
        int first = (int) std::ceil (binOf (low)), last = (int) std::floor (binOf (high));
        if (last < first)
            first = last = (int) std::lround (binOf (centre));   // narrower than a bin
        double sum = 0.0;
        for (int k = first; k <= last && k < (int) power.size(); ++k)
            sum += power[(size_t) k];
        bands.push_back (10.0 * std::log10 (sum * scale + 1e-20));
    }
    return bands;
}
