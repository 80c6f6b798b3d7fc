/*
 * Tests the key widgets: a Toggle and a ChoiceRow bound to processor parameters, the push Button,
 * and Kp::drawKey itself. Mouse helpers press and release at given points, and GestureLog records
 * the parameter's gestures. A press counts only when released over the key or segment. Parameter
 * changes from another thread reach the key through the message loop. Rendered pixels check the
 * legend size, press depth, lamp brightness and disabled dimming. Repaint counters check that
 * settled keys stay quiet.
 */
#include "../support/MessageLoop.h"
#include "../support/Mouse.h"
#include "../support/Pixels.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "widgets/Keys.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    struct KeysFixture : ::testing::Test
    {
        KeysFixture() { look.setFinish (Kp::makeFinish (false)); }
        // Looks a parameter up by id in the fixture's processor.
        juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

        KelvaneProcessor processor;
        Kp::Look look;
    };

    // Rows of the legend's dark ink on a lit key, and the lamp colour in its lower half.
    struct LitKey { int inkTop = 1 << 30, inkBottom = -1; juce::Colour lamp; };

    // Draws one lit key 76 units wide at scale 10. Dark pixels (luminance under 60) in columns
    // 300–499, the key's middle, count as legend ink. Only rows between 30 and one unit below the
    // key's height count, so the edges of the body are excluded.
    LitKey measureLitKey (float height, bool pressed)
    {
        const float scale = 10.0f;
        const auto image = Pixels::render (80, 40, scale, juce::Colours::black, [&] (juce::Graphics& g) {
            Kp::drawKey (g, { 2.0f, 2.0f, 76.0f, height }, "CD", true, juce::Colour (0xFFF6A43A),
                         juce::Colour (Kp::idleLegendColour), false, pressed);
        });
        LitKey k;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 300; x < 500; ++x)
                if (Pixels::luminance (image.getPixelAt (x, y)) < 60.0f && y > 30 && y < (int) ((height + 1.0f) * scale))
                {
                    k.inkTop = std::min (k.inkTop, y);
                    k.inkBottom = std::max (k.inkBottom, y);
                }
        // The lamp is read at x 8 and one unit above the key's bottom edge, in its lower half.
        k.lamp = image.getPixelAt (80, (int) ((2.0f + height - 3.0f) * scale));
        return k;
    }
}

TEST_F (KeysFixture, ToggleFlipsOnlyWhenReleasedOverItInOneGesture)
{
    auto& limiter = parameter (ParamId::limiter);
    Kp::Toggle toggle (look, &limiter, "LIMITER", "LIMITER", juce::Colour (0xFFFF6B78));
    toggle.setSize (118, 28);
    EXPECT_TRUE (toggle.isOn());              // the limiter is on by default

    {
        GestureLog log (limiter);
        // Released at x 140, past the key's width of 118, so no gesture is sent and the limiter
        // stays on.
        Mouse::pressAndRelease (toggle, { 50.0f, 14.0f }, { 140.0f, 14.0f });
        EXPECT_TRUE (log.events.isEmpty());
        EXPECT_GT (limiter.getValue(), 0.5f);
    }
    {
        GestureLog log (limiter);
        // Released inside the key, so exactly one begin, change and end is logged and the value
        // flips.
        Mouse::pressAndRelease (toggle, { 50.0f, 14.0f }, { 60.0f, 20.0f });
        EXPECT_TRUE (log.isOneCompleteGesture()) << log.events.joinIntoString (" ");
        EXPECT_LT (limiter.getValue(), 0.5f);
    }
    pump (30);
    // isOn reads the parameter, so it changes only after the message loop delivers the new value.
    EXPECT_FALSE (toggle.isOn());             // the new state came back through the parameter
}

TEST_F (KeysFixture, HostAutomationLightsAndUnlightsAKeyWithoutAClick)
{
    auto& kel = parameter (ParamId::kel);
    Kp::Toggle toggle (look, &kel, "KEL AI REMASTER", "KEL AI REMASTER", juce::Colour (0xFFF6A43A));
    EXPECT_FALSE (toggle.isOn());

    // Set from another thread, as a host may do; the toggle has to pick it up on the message
    // thread.
    std::thread host ([&] { kel.setValueNotifyingHost (1.0f); });
    host.join();
    EXPECT_TRUE (runUntil ([&] { return toggle.isOn(); }));

    std::thread again ([&] { kel.setValueNotifyingHost (0.0f); });
    again.join();
    EXPECT_TRUE (runUntil ([&] { return ! toggle.isOn(); }));
}

TEST_F (KeysFixture, TargetRowSelectsTheKeyUnderTheReleaseAndIgnoresTheGaps)
{
    auto& mode = parameter (ParamId::mode);
    Kp::ChoiceRow row (look, &mode, { "CD", "INSTAGRAM", "RADIO", "VINYL", "CLUB", "STREAMING" }, juce::Colour (0xFFF6A43A));
    row.setSize (491, 30);
    std::vector<juce::Rectangle<int>> keys;
    for (int i = 0; i < 6; ++i)
        keys.emplace_back (83 * i, 0, 76, 30);
    row.setSegments (keys);

    {
        GestureLog log (mode);
        Mouse::click (row, { 83.0f * 3 + 38.0f, 15.0f });
        EXPECT_TRUE (log.isOneCompleteGesture()) << log.events.joinIntoString (" ");
    }
    EXPECT_EQ (juce::roundToInt (mode.convertFrom0to1 (mode.getValue())), 3);
    pump (30);
    EXPECT_EQ (row.getSelected(), 3);

    GestureLog log (mode);
    // 83·3 + 79 = 328 lies between segment 3's end at 325 and segment 4's start at 332.
    Mouse::click (row, { 83.0f * 3 + 79.0f, 15.0f });      // in the 7 px gap after VINYL
    // y 31 is below the row's height of 30.
    Mouse::click (row, { 490.5f, 31.0f });                  // below the row
    EXPECT_TRUE (log.events.isEmpty());
    EXPECT_EQ (juce::roundToInt (mode.convertFrom0to1 (mode.getValue())), 3);
}

TEST_F (KeysFixture, ButtonRunsItsCallbackOnlyOnAReleaseOverIt)
{
    Kp::Button button (look);
    button.setSize (81, 26);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    Mouse::pressAndRelease (button, { 40.0f, 13.0f }, { 100.0f, 13.0f });
    EXPECT_EQ (clicks, 0);
    Mouse::click (button, { 40.0f, 13.0f });
    EXPECT_EQ (clicks, 1);

    button.onClick = nullptr;
    // A null onClick must leave a click harmless.
    Mouse::click (button, { 40.0f, 13.0f });   // no callback: nothing happens
}

TEST (DrawKey, LitLegendSizeFollowsTheKeyHeightAndPressingSinksIt)
{
    const auto tall = measureLitKey (30.0f, false), low = measureLitKey (22.0f, false);
    ASSERT_GE (tall.inkBottom, 0);
    ASSERT_GE (low.inkBottom, 0);
    const float tallHeight = (float) (tall.inkBottom - tall.inkTop), lowHeight = (float) (low.inkBottom - low.inkTop);
    // Heights 30 and 22 should give legend heights in a ratio near 10.5 / 9.5.
    EXPECT_NEAR (tallHeight / lowHeight, 10.5f / 9.5f, 0.05f);

    const auto pressed = measureLitKey (30.0f, true);
    // Pressing moves the ink down by 0.8 units, 8 pixels at scale 10, within 0.15.
    EXPECT_NEAR ((pressed.inkTop - tall.inkTop) / 10.0f, 0.8f, 0.15f);
    // The lamp at 80 % instead of 92 %, over black and the three glow layers beneath it.
    const float glow = 1.0f - std::pow (1.0f - 26.0f / 255.0f, 3.0f);
    const auto lampRed = [&] (float body) { return (body + (1.0f - body) * glow) * (float) 0xF6; };
    EXPECT_NEAR (tall.lamp.getRed(), lampRed (0.92f), 2.0f);
    EXPECT_NEAR (pressed.lamp.getRed(), lampRed (0.8f), 2.0f);
}

TEST_F (KeysFixture, DisabledKeysDimTheirLegendButNotALitLamp)
{
    auto& kelauto = parameter (ParamId::kelauto);
    Kp::Toggle toggle (look, &kelauto, "AUTO LISTEN", "AUTO LISTEN", juce::Colour (0xFF43D8A4));
    // The idle colour matches the lamp's green, so an unlit legend is drawn in it.
    toggle.idleColour = juce::Colour (0xFF43D8A4);
    toggle.setSize (97, 26);

    const auto greenest = [&] {
        const auto image = Pixels::paintComponent (toggle, 2.0f, juce::Colours::black);
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getGreen());
        return best;
    };

    // Off and disabled: exactly the legend of an enabled key whose colour is at 40 % alpha.
    kelauto.setValueNotifyingHost (0.0f);
    pump (30);
    toggle.setEnabled (false);
    const auto disabledOff = Pixels::paintComponent (toggle, 2.0f, juce::Colours::black);
    toggle.setEnabled (true);
    // Alpha 102 is 40 % of 255, matching the level a disabled key uses.
    toggle.idleColour = juce::Colour (0xFF43D8A4).withAlpha ((juce::uint8) 102);
    const auto fadedOff = Pixels::paintComponent (toggle, 2.0f, juce::Colours::black);
    toggle.idleColour = juce::Colour (0xFF43D8A4);
    const auto enabledOff = Pixels::paintComponent (toggle, 2.0f, juce::Colours::black);
    int same = 0, differentFromEnabled = 0;
    for (int y = 0; y < disabledOff.getHeight(); ++y)
        for (int x = 0; x < disabledOff.getWidth(); ++x)
        {
            same += disabledOff.getPixelAt (x, y) == fadedOff.getPixelAt (x, y) ? 1 : 0;
            differentFromEnabled += disabledOff.getPixelAt (x, y) != enabledOff.getPixelAt (x, y) ? 1 : 0;
        }
    // Every pixel of the disabled key equals the one faded by alpha, and at least 50 differ from
    // the enabled one.
    EXPECT_EQ (same, disabledOff.getWidth() * disabledOff.getHeight());
    EXPECT_GT (differentFromEnabled, 50);
    toggle.setEnabled (false);

    kelauto.setValueNotifyingHost (1.0f);
    pump (30);
    // With the lamp lit, the greenest pixel must be the same whether the key is enabled or not.
    const int onDisabled = greenest();
    toggle.setEnabled (true);
    EXPECT_EQ (greenest(), onDisabled);

    // A disabled push key shows no hover highlight.
    Kp::Button relisten (look);
    relisten.setText ({});
    relisten.setSize (81, 26);
    // mouseEnter is called directly to put the button into its hover state without a real pointer.
    relisten.mouseEnter (Mouse::event (relisten, { 10.0f, 10.0f }, { 10.0f, 10.0f }, {}));
    const auto lit = Pixels::paintComponent (relisten, 1.0f, juce::Colours::black);
    relisten.setEnabled (false);
    const auto unlit = Pixels::paintComponent (relisten, 1.0f, juce::Colours::black);
    EXPECT_GT (lit.getPixelAt (40, 13).getRed(), 10);
    EXPECT_EQ (unlit.getPixelAt (40, 13).getRed(), 0);
}

TEST_F (KeysFixture, SettledKeysAskForNoRepaints)
{
    Kp::Toggle toggle (look, &parameter (ParamId::limiter), "LIMITER", "LIMITER", juce::Colour (0xFFFF6B78));
    Kp::ChoiceRow row (look, &parameter (ParamId::mode), { "CD" }, juce::Colour (0xFFF6A43A));
    for (juce::Component* c : { (juce::Component*) &toggle, (juce::Component*) &row })
    {
        c->setSize (100, 30);
        c->setVisible (true);
    }
    // Lets the new components settle before counting, so the first paints are not counted.
    pump (50);
    auto& toggleCount = RepaintCounter::install (toggle);
    auto& rowCount = RepaintCounter::install (row);
    pump (250);
    EXPECT_EQ (toggleCount.repaints, 0);
    EXPECT_EQ (rowCount.repaints, 0);

    // Choosing entry 2 on the mode parameter must make the row repaint.
    parameter (ParamId::mode).setValueNotifyingHost (parameter (ParamId::mode).convertTo0to1 (2.0f));
    pump (50);
    EXPECT_GT (rowCount.repaints, 0);
    // Clears the cached image each component holds before the components go out of scope.
    toggle.setCachedComponentImage (nullptr);
    row.setCachedComponentImage (nullptr);
}
