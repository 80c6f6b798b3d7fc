#include "../support/Songs.h"
#include "../support/TempFolder.h"
#include "../support/ToolRun.h"
#include "../support/WavFiles.h"
#include "render/MasterPlot.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// kelvane-render --plot: the page is drawn from the render's own data, in its place, and a
// picture that cannot be written never costs the audio.
namespace
{
    const juce::Colour amber { 0xFFF6A43A }, inputBlue { 0xFF8FA3B8 }, limiterRed { 0xFFFF5A5F };

    bool near (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 24 && std::abs (a.getGreen() - b.getGreen()) < 24 && std::abs (a.getBlue() - b.getBlue()) < 24;
    }

    // The topmost pixel of a curve's colour in a column of a panel, or -1.
    int curveY (const juce::Image& image, float x, juce::Rectangle<float> panel, juce::Colour colour)
    {
        for (int y = (int) panel.getY(); y <= (int) panel.getBottom(); ++y)
            if (near (image.getPixelAt ((int) x, y), colour))
                return y;
        return -1;
    }

    class Plot : public ::testing::Test
    {
    protected:
        void SetUp() override { dir = makeTempFolder ("kelvane-plot"); }
        void TearDown() override { dir.deleteRecursively(); }

        ToolRun render (juce::StringArray args) { return runTool (KELVANE_RENDER_TOOL, args, true); }

        juce::File dir;
    };
}

TEST_F (Plot, AStepSixDecibelsLouderShowsWhereItHappensInLoudnessAndLimiting)
{
    // 20 s of a chord that steps 6 dB louder at 10 s, hot enough after the step to be limited.
    const auto song = Songs::make ({ { 10.0, -16.0f, -60.0f }, { 10.0, -10.0f, -60.0f } }, 48000.0);
    const auto in = dir.getChildFile ("step.wav"), out = dir.getChildFile ("step-master.wav"), png = dir.getChildFile ("step.png");
    writeWav (in, song, 48000.0, 24);
    const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--set", "mode=Club", "--plot", png.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), MasterPlot::width);
    EXPECT_EQ (image.getHeight(), MasterPlot::height);

    // The page's geometry for a 20 s render.
    MasterPlot::Layout layout = MasterPlot::layoutFor (RenderTrace (48000.0));
    layout.seconds = 20.0;
    const int before = curveY (image, layout.timeX (layout.loudness, 9.5), layout.loudness, amber);
    const int after = curveY (image, layout.timeX (layout.loudness, 14.0), layout.loudness, amber);
    const int justAfter = curveY (image, layout.timeX (layout.loudness, 10.6), layout.loudness, amber);
    ASSERT_GT (before, 0);
    ASSERT_GT (after, 0);
    // Higher on the page is louder (the panel spans 40 dB). The input's curve climbs the 6 dB;
    // the output's climbs less, held by the glue and the limiter, and starts right after 10 s
    // (the short-term window is 3 s long).
    const float pixelsPerDb = layout.loudness.getHeight() / 40.0f;
    const int inputBefore = curveY (image, layout.timeX (layout.loudness, 9.5), layout.loudness, inputBlue);
    const int inputAfter = curveY (image, layout.timeX (layout.loudness, 14.0), layout.loudness, inputBlue);
    EXPECT_NEAR ((float) (inputBefore - inputAfter) / pixelsPerDb, 6.0f, 1.0f);
    EXPECT_GT ((float) (before - after) / pixelsPerDb, 2.0f);
    EXPECT_LT (justAfter, before - 2);

    // The limiter's trace stays at its top line before the step and goes down after it.
    const int top = (int) layout.reductionY (0.0f);
    int deepestBefore = top, deepestAfter = top;
    for (double t = 1.0; t < 9.8; t += 0.05)
        deepestBefore = std::max (deepestBefore, curveY (image, layout.timeX (layout.reduction, t), layout.reduction.withTrimmedTop (2.0f), limiterRed));
    for (double t = 10.2; t < 19.5; t += 0.05)
        deepestAfter = std::max (deepestAfter, curveY (image, layout.timeX (layout.reduction, t), layout.reduction.withTrimmedTop (2.0f), limiterRed));
    EXPECT_LE (deepestBefore, top + 3);
    EXPECT_GT (deepestAfter, top + 5);
}

TEST (RenderTraceSpectrum, ABoostedHighShelfShowsInTheDifferenceAboveItsCorner)
{
    // White noise and the same noise through a +6 dB high shelf at 3 kHz.
    const double rate = 48000.0;
    juce::AudioBuffer<float> in (1, (int) (4.0 * rate)), out (1, (int) (4.0 * rate));
    juce::Random random (5);
    for (int i = 0; i < in.getNumSamples(); ++i)
        in.setSample (0, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));
    out.copyFrom (0, 0, in, 0, 0, in.getNumSamples());
    juce::IIRFilter shelf;
    shelf.setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, 3000.0, 0.7, juce::Decibels::decibelsToGain (6.0f)));
    shelf.processSamples (out.getWritePointer (0), out.getNumSamples());

    RenderTrace trace (rate);
    trace.addInputAudio (in.getArrayOfReadPointers(), 1, in.getNumSamples());
    trace.addOutputAudio (out.getArrayOfReadPointers(), 1, in.getNumSamples());
    const auto& centres = RenderTrace::bandCentres();
    const auto inDb = trace.inputSpectrumDb(), outDb = trace.outputSpectrumDb();
    for (size_t k = 0; k < centres.size(); ++k)
    {
        SCOPED_TRACE (centres[k]);
        const double difference = outDb[k] - inDb[k];
        if (centres[k] < 500.0)
            EXPECT_NEAR (difference, 0.0, 0.5);
        if (centres[k] > 10000.0)
            EXPECT_NEAR (difference, 6.0, 0.6);
    }
}

TEST_F (Plot, APlotThatCannotBeWrittenIsAClearErrorAndTheAudioIsStillWritten)
{
    const auto in = dir.getChildFile ("song.wav"), out = dir.getChildFile ("master.wav");
    writeWav (in, Songs::make ({ { 4.0, -18.0f } }, 48000.0), 48000.0, 24);
    const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--plot", dir.getChildFile ("missing/plot.png").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("cannot write the plot")) << run.output;
    EXPECT_TRUE (run.output.contains ("the audio was written")) << run.output;
    EXPECT_TRUE (out.existsAsFile());

    const auto badName = render ({ in.getFullPathName(), out.getFullPathName(), "--plot", dir.getChildFile ("plot.jpg").getFullPathName() });
    EXPECT_EQ (badName.exitCode, 2);

    // Album mode: a page per song and the album's.
    const auto album = dir.getChildFile ("album"), plots = dir.getChildFile ("plots");
    const auto second = dir.getChildFile ("second.wav");
    writeWav (second, Songs::make ({ { 4.0, -12.0f } }, 48000.0), 48000.0, 24);
    const auto albumRun = render ({ "--album", album.getFullPathName(), in.getFullPathName(), second.getFullPathName(),
                                    "--plot-dir", plots.getFullPathName() });
    EXPECT_EQ (albumRun.exitCode, 0) << albumRun.output;
    for (const char* page : { "song.png", "second.png", "album.png" })
        EXPECT_TRUE (plots.getChildFile (page).existsAsFile()) << page;
}
