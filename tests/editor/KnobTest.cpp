#include "../support/MessageLoop.h"
#include "../support/Mouse.h"
#include "../support/Pixels.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "widgets/Knob.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    struct KnobFixture : ::testing::Test
    {
        KnobFixture() { look.setFinish (Kp::makeFinish (false)); }

        std::unique_ptr<Kp::Knob> knob (const char* id, const char* name, float radius = 30.0f, float offset = -52.0f)
        {
            auto k = std::make_unique<Kp::Knob> (look, processor.parameters.getParameter (id), name, radius, offset, false);
            k->setCentre (120.0f, 120.0f);
            return k;
        }

        juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

        KelvaneProcessor processor;
        Kp::Look look;
    };
}

TEST (KnobLabels, ParameterTextsBecomeShortScaleLabels)
{
    struct Row { const char* text; const char* label; };
    const Row rows[] {
        { "12.6 dB", "13" }, { "3.46 dB", "3.5" }, { "+6.0 dB", "+6" }, { "0.0 dB", "0" }, { "-0.04", "0" },
        { "Off", "OFF" }, { "1.2 kHz", "1.2k" }, { "-7.2", "-7.2" }, { "+0.0 dB", "0" }, { "12.5", "12" },
        { "13.5", "14" }, { "100 %", "100" }, { "Streaming", "STRE" }, { " leading", "LEAD" }, { "", "" },
        { "-", "-" }, { "+ on", "+" }, { "2.96", "3" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Kp::Knob::scaleLabel (row.text), row.label) << '"' << row.text << '"';
}

TEST_F (KnobFixture, ScaleComesFromTheParametersOwnTexts)
{
    auto drive = knob (ParamId::drive, "DRIVE");
    EXPECT_EQ (drive->getTickLabels(), (std::vector<juce::String> { "0", "2", "4", "6", "8", "10" }));
    auto dehiss = knob (ParamId::dehiss, "DE-HISS", 22.0f, -42.0f);
    EXPECT_EQ (dehiss->getTickLabels(), (std::vector<juce::String> { "0", "50", "100" }));
}

TEST_F (KnobFixture, PlacedByItsCentreWithItsNameAbove)
{
    struct Row { float radius, offset; int w, h; };
    for (const auto& row : { Row { 30.0f, -52.0f, 113, 121 }, Row { 22.0f, -42.0f, 92, 100 } })
    {
        Kp::Knob k (look, &parameter (ParamId::drive), "DRIVE", row.radius, row.offset, false);
        k.setCentre (249.0f, 304.0f);
        EXPECT_EQ (k.getWidth(), row.w);
        EXPECT_EQ (k.getHeight(), row.h);
        EXPECT_FLOAT_EQ ((float) k.getX() + k.getCentre().x, 249.0f);
        EXPECT_FLOAT_EQ ((float) k.getY() + k.getCentre().y, 304.0f);
        EXPECT_EQ (k.getSlider().getBounds(), k.getLocalBounds());
    }
}

TEST_F (KnobFixture, OnlyTheCapTakesTheMouse)
{
    auto k = knob (ParamId::drive, "DRIVE");
    k->setVisible (true);
    const auto c = k->getCentre();
    for (float angle : { 0.0f, 1.3f, 3.0f, 4.4f })
    {
        const auto inside = c + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 33.0f;   // 1.1 R
        const auto outside = c + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 36.0f;  // 1.2 R
        EXPECT_EQ (k->getComponentAt (inside.roundToInt()), &k->getSlider());
        EXPECT_EQ (k->getComponentAt (outside.roundToInt()), k.get());
    }
}

TEST_F (KnobFixture, DraggingUpByOneHundredNinetyPixelsSweepsTheRangeInOneGesture)
{
    auto& drive = parameter (ParamId::drive);
    drive.setValueNotifyingHost (0.0f);
    auto k = knob (ParamId::drive, "DRIVE");
    GestureLog log (drive);

    const auto c = k->getCentre();
    Mouse::drag (k->getSlider(), c, c.translated (0.0f, -190.0f), 19);
    EXPECT_FLOAT_EQ (drive.getValue(), 1.0f);
    EXPECT_TRUE (log.isOneCompleteGesture()) << log.events.joinIntoString (" ");

    // Half the distance, half the range.
    drive.setValueNotifyingHost (0.0f);
    Mouse::drag (k->getSlider(), c, c.translated (0.0f, -95.0f), 5);
    EXPECT_NEAR (drive.getValue(), 0.5f, 0.01f);
}

TEST_F (KnobFixture, DoubleClickAndAltClickReturnToTheDefaultInOneGesture)
{
    auto& drive = parameter (ParamId::drive);
    auto k = knob (ParamId::drive, "DRIVE");

    for (bool alt : { false, true })
    {
        SCOPED_TRACE (alt ? "alt-click" : "double-click");
        drive.setValueNotifyingHost (drive.convertTo0to1 (8.5f));
        GestureLog log (drive);
        if (alt)
            Mouse::click (k->getSlider(), k->getCentre(), juce::ModifierKeys::altModifier);
        else
            Mouse::doubleClick (k->getSlider(), k->getCentre());
        EXPECT_FLOAT_EQ (drive.convertFrom0to1 (drive.getValue()), 3.0f);
        EXPECT_TRUE (log.isOneCompleteGesture()) << log.events.joinIntoString (" ");
    }
}

TEST_F (KnobFixture, PointerFollowsAutomationFromAnotherThreadAndThenRests)
{
    auto& drive = parameter (ParamId::drive);
    drive.setValueNotifyingHost (0.2f);
    auto k = knob (ParamId::drive, "DRIVE");
    k->setVisible (true);
    runUntil ([&] { return k->getShownValue() == 0.2f; });
    EXPECT_FLOAT_EQ (k->getShownValue(), 0.2f);

    std::thread host ([&] { drive.setValueNotifyingHost (0.9f); });
    host.join();
    // The first tick moves the pointer 35 % of the way; later ticks ease it in.
    runUntil ([&] { return k->getShownValue() > 0.2f; });
    EXPECT_GT (k->getShownValue(), 0.2f + 0.3f * 0.7f);
    runUntil ([&] { return k->getShownValue() == 0.9f; });
    EXPECT_FLOAT_EQ (k->getShownValue(), 0.9f);

    // Settled: no more repaints.
    auto& counter = RepaintCounter::install (*k);
    pump (300);
    EXPECT_EQ (counter.repaints, 0);
    drive.setValueNotifyingHost (0.5f);
    EXPECT_TRUE (runUntil ([&] { return counter.repaints > 0; }));
    k->setCachedComponentImage (nullptr);
}

TEST_F (KnobFixture, DisabledKnobDimsItsScaleVeilsItsCapAndRebuildsItsCacheOnce)
{
    auto k = knob (ParamId::dehiss, "DE-HISS", 22.0f, -42.0f);
    const auto paint = [&] { return Pixels::paintComponent (*k, 2.0f, juce::Colour (0xFF808080)); };
    const auto cacheId = [&] { return k->getCachedLayer().getPixelData(); };

    const auto enabled = paint();
    const auto* first = cacheId();
    paint();
    EXPECT_EQ (cacheId(), first);

    k->setEnabled (false);
    const auto disabled = paint();
    const auto* second = cacheId();
    EXPECT_NE (second, first);
    paint();
    EXPECT_EQ (cacheId(), second);

    k->setEnabled (true);
    paint();
    EXPECT_NE (cacheId(), second);

    // The veil darkens the cap (the plate grey here) to 58 %, and the name fades toward the plate.
    const auto c = (k->getCentre() * 2.0f).roundToInt().translated (20, 20);
    EXPECT_NEAR (disabled.getPixelAt (c.x, c.y).getRed(), 0.58 * 128, 3);
    EXPECT_EQ (enabled.getPixelAt (c.x, c.y).getRed(), 128);
    const auto nameInk = [] (const juce::Image& image, juce::Point<float> centre) {
        float ink = 0;
        for (int y = std::max (0, (int) (centre.y - 60) * 2); y < (int) (centre.y - 38) * 2; ++y)
            for (int x = (int) (centre.x - 40) * 2; x < (int) (centre.x + 40) * 2; ++x)
                ink += std::abs ((float) image.getPixelAt (x, y).getRed() - 128.0f);
        return ink;
    };
    EXPECT_NEAR (nameInk (disabled, k->getCentre()) / nameInk (enabled, k->getCentre()), 0.38f, 0.08f);
}

TEST_F (KnobFixture, ArcFollowsTheValueAndThePointerStaysAtTheBottomOfTheRange)
{
    auto& drive = parameter (ParamId::drive);
    auto k = knob (ParamId::drive, "DRIVE");
    const auto accentPixels = [&] {
        const auto image = Pixels::paintComponent (*k, 1.0f, juce::Colour (0xFF101010));
        return Pixels::countPixels (image, [] (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 90 && c.getGreen() > 90; });
    };

    drive.setValueNotifyingHost (0.0f);
    runUntil ([&] { return k->getShownValue() == 0.0f; });
    EXPECT_EQ (k->getShownValue(), 0.0f);
    EXPECT_LT (accentPixels(), 5);            // no arc below 0.01

    drive.setValueNotifyingHost (1.0f);
    runUntil ([&] { return k->getShownValue() == 1.0f; });
    const int full = accentPixels();
    drive.setValueNotifyingHost (0.5f);
    runUntil ([&] { return k->getShownValue() == 0.5f; });
    const int half = accentPixels();
    EXPECT_GT (full, 150);
    EXPECT_NEAR ((float) half / (float) full, 0.5f, 0.12f);
}
