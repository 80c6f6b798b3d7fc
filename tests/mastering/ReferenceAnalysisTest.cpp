// A reference song's fingerprint: third-octave spectra that see a quiet high band under a loud
// low end, loudness figures that agree with libebur128, spectra of the loudest sections only,
// width, the refusals, and the saved line's strict reader.
#include "../support/Ebur128Reference.h"
#include "dsp/BandSpectrum.h"
#include "mastering/ReferenceAnalysis.h"
#include "mastering/SectionSpectra.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    void addSine (juce::AudioBuffer<float>& audio, int channel, double hz, float amplitude, double rate, int from = 0, int to = -1)
    {
        to = to < 0 ? audio.getNumSamples() : to;
        for (int i = from; i < to; ++i)
            audio.getWritePointer (channel)[i] += amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    }

    // White noise at an RMS level, in one channel over a stretch.
    void addNoise (juce::AudioBuffer<float>& audio, int channel, float rmsDb, int seed, int from = 0, int to = -1)
    {
        to = to < 0 ? audio.getNumSamples() : to;
        juce::Random random (seed);
        const float amplitude = std::sqrt (3.0f) * juce::Decibels::decibelsToGain (rmsDb);
        for (int i = from; i < to; ++i)
            audio.getWritePointer (channel)[i] += amplitude * (2.0f * random.nextFloat() - 1.0f);
    }

    ReferenceAnalysis::Outcome analyse (const juce::AudioBuffer<float>& audio, double rate, const std::string& name = "song.wav")
    {
        return ReferenceAnalysis::analyse (audio.getArrayOfReadPointers(), audio.getNumChannels(), audio.getNumSamples(), rate, name);
    }

    int band (double hz) { return ThirdOctaveBands::bandOf (hz); }
}

TEST (BandSpectrum, ASineReadsItsMeanSquareInItsBandAtEveryRate)
{
    // Low, middle and high bands, up to the highest under each rate's Nyquist frequency.
    for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0 })
        for (double hz : { 50.0, 1000.0, 3150.0, 8000.0, 12500.0, 16000.0 })
        {
            if (ThirdOctaveBands::upperEdgeHz (band (hz)) >= 0.5 * rate)
                continue;
            SCOPED_TRACE (juce::String (rate) + " Hz rate, " + juce::String (hz) + " Hz tone");
            BandSpectrum spectrum;
            spectrum.prepare (rate);
            juce::AudioBuffer<float> tone (1, spectrum.frameLength());
            tone.clear();
            addSine (tone, 0, hz, 1.0f, rate);
            spectrum.addFrame (tone.getReadPointer (0));
            const auto levels = spectrum.levelsDb();
            EXPECT_NEAR (levels[(size_t) band (hz)], -3.01f, 0.05f);
            EXPECT_LT (levels[(size_t) band (hz * 0.8)], -90.0f);
            EXPECT_LT (levels[(size_t) band (hz * 1.25)], -90.0f);
        }
}

TEST (BandSpectrum, AQuietHighBandShowsUnderALoudLowEnd)
{
    // A full-scale 40 Hz tone and a 16 kHz one 80 dB down: the taper keeps the low end's
    // leakage far under the quiet band, so a 4.5 dB cut there reads as 4.5 dB.
    const double rate = 48000.0;
    for (float highDb : { -80.0f, -84.5f })
    {
        BandSpectrum spectrum;
        spectrum.prepare (rate);
        juce::AudioBuffer<float> music (1, spectrum.frameLength());
        music.clear();
        addSine (music, 0, 40.0, 1.0f, rate);
        addSine (music, 0, 16000.0, juce::Decibels::decibelsToGain (highDb), rate);
        spectrum.addFrame (music.getReadPointer (0));
        const auto levels = spectrum.levelsDb();
        EXPECT_NEAR (levels[(size_t) band (16000.0)], highDb - 3.01f, 0.1f);
        EXPECT_NEAR (levels[(size_t) band (40.0)], -3.01f, 0.1f);
        EXPECT_LT (levels[(size_t) band (10000.0)], -140.0f);
    }
}

TEST (ReferenceAnalysis, TakesLoudnessOfTheWholeSongAndSpectraOfItsLoudestSections)
{
    // 30 s: a quiet verse with a 5 kHz whistle, then a loud chorus of noise, left and right
    // independent (as wide as mid). The whistle is not in the loudest sections.
    const double rate = 48000.0;
    juce::AudioBuffer<float> song (2, (int) (30 * rate));
    song.clear();
    const int chorus = (int) (15 * rate);
    for (int c = 0; c < 2; ++c)
    {
        addNoise (song, c, -30.0f, 10 + c, 0, chorus);
        addSine (song, c, 5000.0, 0.1f, rate, 0, chorus);
        addNoise (song, c, -14.0f, 20 + c, chorus);
    }
    const auto outcome = analyse (song, rate);
    ASSERT_TRUE (outcome.fingerprint.has_value()) << outcome.problem;
    const auto& f = *outcome.fingerprint;

    EXPECT_NEAR (f.integratedLufs, Ebur128Reference::integratedLufs (song, rate), 0.1);
    EXPECT_NEAR (f.truePeakDbtp, Ebur128Reference::truePeakDb (song, rate), 0.3);
    EXPECT_GT (f.loudnessRangeLu, 5.0f);
    EXPECT_EQ (f.channels, 2);
    EXPECT_EQ (f.name, "song.wav");

    // White noise rises 1 dB per band (a third-octave band is a third wider each time); the
    // whistle's band sits on that line.
    const int at5k = band (5000.0);
    const float expected = 0.5f * (f.midDb[(size_t) at5k - 1] + f.midDb[(size_t) at5k + 1]);
    EXPECT_NEAR (f.midDb[(size_t) at5k], expected, 0.5f);
    for (int b = band (250.0); b <= band (16000.0); ++b)   // enough bins for noise to average out
        EXPECT_NEAR (f.widthDb (b), 0.0f, 0.5f) << ThirdOctaveBands::centreHz (b);
}

TEST (ReferenceAnalysis, AMonoReferenceHasNoSide)
{
    const double rate = 44100.0;
    juce::AudioBuffer<float> song (1, (int) (12 * rate));
    song.clear();
    addNoise (song, 0, -16.0f, 3);
    const auto outcome = analyse (song, rate);
    ASSERT_TRUE (outcome.fingerprint.has_value()) << outcome.problem;
    EXPECT_EQ (outcome.fingerprint->channels, 1);
    EXPECT_FLOAT_EQ (outcome.fingerprint->sideDb[10], ReferenceFingerprint::emptyBandDb);
    EXPECT_GT (outcome.fingerprint->midDb[10], -100.0f);
}

TEST (ReferenceAnalysis, RefusesWhatItCannotUseAndSaysWhy)
{
    const double rate = 48000.0;
    struct Case { const char* what; int channels; double seconds; float rmsDb; const char* says; };
    const Case cases[] = {
        { "too short", 2, 9.5, -16.0f, "shorter than 10 seconds" },
        { "digital silence", 2, 20.0, -300.0f, "silent" },
        { "quieter than KEL AI listens to", 2, 20.0, -50.0f, "silent" },
        { "three channels", 3, 20.0, -16.0f, "3 channels" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> audio (c.channels, (int) (c.seconds * rate));
        audio.clear();
        if (c.rmsDb > -200.0f)
            for (int ch = 0; ch < c.channels; ++ch)
                addNoise (audio, ch, c.rmsDb, ch);
        const auto outcome = analyse (audio, rate);
        EXPECT_FALSE (outcome.fingerprint.has_value());
        EXPECT_NE (outcome.problem.find (c.says), std::string::npos) << outcome.problem;
    }
}

TEST (ReferenceFingerprint, ItsSavedLineReadsBackExactlyAndAnythingElseIsRefused)
{
    const double rate = 48000.0;
    juce::AudioBuffer<float> song (2, (int) (12 * rate));
    song.clear();
    addNoise (song, 0, -16.0f, 1);
    addNoise (song, 1, -18.0f, 2);
    auto f = *analyse (song, rate, "Ünïcode name.flac").fingerprint;
    const auto line = f.toText();
    const auto back = ReferenceFingerprint::fromText (line);
    ASSERT_TRUE (back.has_value()) << line;
    EXPECT_EQ (back->toText(), line);
    EXPECT_EQ (back->name, "Ünïcode name.flac");
    EXPECT_EQ (back->midDb, f.midDb);

    auto unnamed = f;
    unnamed.name.clear();
    EXPECT_TRUE (ReferenceFingerprint::fromText (unnamed.toText()).has_value());

    const auto replaced = [&] (const std::string& from, const std::string& to) {
        auto text = line;
        const auto at = text.find (from);
        return at == std::string::npos ? std::string ("not found: ") + from : text.replace (at, from.size(), to);
    };
    auto tooLoud = f;
    tooLoud.integratedLufs = 3.0f;
    auto notANumber = f;
    notANumber.midDb[4] = std::nanf ("");
    const std::pair<const char*, std::string> bad[] = {
        { "empty", "" },
        { "another tag", replaced ("kelvane-reference", "kelvane-preset") },
        { "a later version", replaced ("kelvane-reference 1 ", "kelvane-reference 2 ") },
        { "four channels", replaced ("kelvane-reference 1 2 ", "kelvane-reference 1 4 ") },
        { "a field missing", line.substr (0, line.rfind (' ', line.rfind (' ') - 1)) + line.substr (line.rfind (' ')) },
        { "a field more", line + " 0" },
        { "double spacing", replaced (" ", "  ") },
        { "a word for a number", replaced ("kelvane-reference 1 2 ", "kelvane-reference 1 2 loud ") },
        { "uppercase name", line.substr (0, line.rfind (' ') + 1) + juce::String (line.substr (line.rfind (' ') + 1)).toUpperCase().toStdString() },
        { "half a byte of name", line + "a" },
        { "out of bounds", tooLoud.toText() },
        { "not a number", notANumber.toText() },
        { "cut short", line.substr (0, line.size() / 2) },
    };
    for (const auto& [what, text] : bad)
        EXPECT_FALSE (ReferenceFingerprint::fromText (text).has_value()) << what << ": " << text;
}

TEST (SectionSpectra, WhileASongPlaysOnlyTheLoudestSectionsSoFarCount)
{
    // Sections arrive one by one, as KEL AI's windows end: a quiet one with a 500 Hz tone,
    // then two louder ones with a 2 kHz tone. Once those came, the first one no longer counts.
    const double rate = 44100.0;
    const int length = (int) (3 * rate);
    SectionSpectra spectra;
    spectra.prepare (rate, 2);
    juce::AudioBuffer<float> section (1, length);
    const auto add = [&] (double hz, float amplitude) {
        section.clear();
        addSine (section, 0, hz, amplitude, rate);
        spectra.addSection (section.getReadPointer (0), nullptr, length, juce::Decibels::gainToDecibels (amplitude) - 3.01f);
    };
    add (500.0, 0.001f);   // -63 dBFS RMS: silence to KEL AI
    EXPECT_TRUE (spectra.isEmpty());
    add (500.0, 0.1f);
    EXPECT_GT (spectra.loudest().mid[(size_t) band (500.0)], -30.0f);
    add (2000.0, 0.5f);
    add (2000.0, 0.45f);   // within 1.5 dB of the loudest; the capacity of two is kept by dropping the first
    const auto levels = spectra.loudest();
    EXPECT_LT (levels.mid[(size_t) band (500.0)], -100.0f);
    // A sine's mean square is half its amplitude squared; the two sections are averaged.
    EXPECT_NEAR (levels.mid[(size_t) band (2000.0)], 10.0f * std::log10 ((0.5f * 0.5f + 0.45f * 0.45f) / 2.0f / 2.0f), 0.1f);
    EXPECT_FLOAT_EQ (levels.side[0], BandSpectrum::emptyDb);
}
