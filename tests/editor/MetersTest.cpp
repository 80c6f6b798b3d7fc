/*
 * Checks the meter widgets by driving their animation by hand and reading back both their state
 * and their painted pixels. The tests cover the VU needle, the LED ladder and the tube window.
 * Each test stops the widget's timer and calls timerCallback itself through tick, so every step
 * can be counted and the expected values can be traced tick by tick. Pixel tests paint through the
 * Pixels helpers and then locate needles, LED centres or a mean glow from the same layout
 * arithmetic the widgets are expected to use.
 */
#include "../support/Mouse.h"
#include "../support/Pixels.h"
#include "widgets/Leds.h"
#include "widgets/TubeWindow.h"
#include "widgets/Vu.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
    // Holds one Look, set up in the constructor, so it is ready before a test body builds a widget
    // from it.
    struct MeterFixture : ::testing::Test
    {
        MeterFixture() { look.setFinish (Kp::makeFinish (false)); }
        Kp::Look look;
    };

    // Each call advances the widget by a number of animation steps without the real timer. The
    // widgets are stopped first in the tests, so the count of ticks alone decides where they are.
    template <typename Widget>
    void tick (Widget& w, int times)
    {
        for (int i = 0; i < times; ++i)
            w.timerCallback();
    }
}

TEST (VuScale, ReadingsMapThroughTheNinePointLaw)
{
    struct Row { float db, position; };
    // The table pins the clamping at both ends: every reading at or below -23 dB maps to 0, and
    // every reading at or above +4 dB maps to 1. For example, -60 and -23 both read 0, while +4
    // and +12 both read 1.
    const Row rows[] { { -60.0f, 0.0f }, { -23.0f, 0.0f }, { -21.5f, 0.02f }, { -20.0f, 0.04f }, { -10.0f, 0.30f },
                       { -6.0f, 0.52f }, { -1.5f, 0.76f }, { 0.0f, 0.82f }, { 3.0f, 0.97f }, { 3.5f, 0.985f },
                       { 4.0f, 1.0f }, { 12.0f, 1.0f } };
    for (const auto& row : rows)
        EXPECT_NEAR (Kp::Vu::positionForDb (row.db), row.position, 1e-6f) << row.db;
}

TEST_F (MeterFixture, NeedleSwingsWithoutOvershootAndRestsNearItsTarget)
{
    Kp::Vu vu (look);
    vu.stopTimer();
    vu.setLevelDb (4.0f);
    EXPECT_EQ (vu.getTarget(), 1.0f);

    std::vector<float> path;
    for (int i = 0; i < 120; ++i)
    {
        vu.timerCallback();
        path.push_back (vu.getPosition());
        // Even while swinging up to full scale, the position may not pass 1.04, which bounds any
        // overshoot on the way.
        ASSERT_LE (vu.getPosition(), 1.04f);
    }
    EXPECT_NEAR (path[0], 0.11f, 0.006f);
    EXPECT_NEAR (path[1], 0.26f, 0.01f);
    EXPECT_NEAR (path[2], 0.42f, 0.01f);
    EXPECT_GT (path[8], 0.9f);                 // 90 % of the way in 9 ticks
    for (size_t i = 1; i < path.size(); ++i)
        EXPECT_GE (path[i], path[i - 1]);       // no overshoot: it never swings back
    // The needle approaches its target without landing on it. After 120 ticks it sits within
    // 0.0015 of 0.999 and stays strictly below 1.0.
    EXPECT_NEAR (path.back(), 0.999f, 0.0015f);
    EXPECT_LT (path.back(), 1.0f);

    vu.setLevelDb (-60.0f);
    for (int i = 0; i < 120; ++i)
    {
        vu.timerCallback();
        ASSERT_GE (vu.getPosition(), 0.0f);
    }
    EXPECT_NEAR (vu.getPosition(), 0.001f, 0.0015f);
    // On the way down the needle likewise stays above 0. It never quite reaches its rest, and it
    // never swings below it.
    EXPECT_GT (vu.getPosition(), 0.0f);

    // Full scale reads +3, and the needle comes to rest on the +3 mark.
    vu.setLevelDb (20.0f * std::log10 (1.0f) + 3.0f);
    tick (vu, 120);
    EXPECT_NEAR (vu.getPosition(), 0.97f, 0.002f);
}

TEST_F (MeterFixture, ASettledNeedleStopsRepainting)
{
    Kp::Vu vu (look);
    vu.stopTimer();
    vu.setSize (190, 106);
    vu.setVisible (true);
    auto& counter = RepaintCounter::install (vu);

    // With position and target both at 0, fifty ticks must cause no repaint at all.
    tick (vu, 50);                             // at rest at 0 with target 0
    EXPECT_EQ (counter.repaints, 0);
    EXPECT_EQ (vu.getPosition(), 0.0f);

    vu.setLevelDb (0.0f);
    tick (vu, 5);
    // While the needle is moving, each tick repaints exactly once, so 5 ticks give 5 repaints.
    EXPECT_EQ (counter.repaints, 5);
    tick (vu, 100);
    const int settled = counter.repaints;
    tick (vu, 100);
    // Once the needle has settled, a further 100 ticks add no repaints.
    EXPECT_EQ (counter.repaints, settled);
}

TEST_F (MeterFixture, NeedleIsDrawnAtItsAngleAboutThePivotBelowTheWindow)
{
    Kp::Vu vu (look);
    vu.stopTimer();
    vu.setSize (190, 106);

    struct Row { float db, degrees; };
    for (const auto& row : { Row { -20.0f, -36.8f }, Row { 0.0f, 25.6f }, Row { -5.0f, 6.4f } })
    {
        SCOPED_TRACE (row.db);
        vu.setLevelDb (row.db);
        // 150 ticks settle the needle close enough that its drawn angle matches the row within 1
        // degree.
        tick (vu, 150);
        const float scale = 4.0f;
        const auto image = Pixels::paintComponent (vu, scale, juce::Colour (0xFFEFE6CF));

        // The darkest pixel along one row below the numbers is the needle.
        const float rowY = 78.0f;
        int darkestX = -1;
        float darkest = 1e9f;
        // The scan skips the 8-unit margin on each side of the 190-wide meter, scaled by 4 into
        // image pixels.
        for (int x = (int) (8 * scale); x < (int) (182 * scale); ++x)
        {
            const float l = Pixels::luminance (image.getPixelAt (x, (int) (rowY * scale)));
            if (l < darkest) { darkest = l; darkestX = x; }
        }
        const float innerW = 190.0f - 14.0f, innerH = 106.0f - 14.0f;
        const float radius = 0.62f * innerW;
        // With a 7-unit border, innerW is 176 and innerH is 92. The radius is 0.62 × 176 = 109.12,
        // and the pivot sits at x 95, y 7 + 18.4 + 109.12 + 4 = 138.52. That is 60.52 units below
        // the scan row, so -36.8 degrees puts the darkest pixel near x 49.7.
        const float cx = 7.0f + 0.5f * innerW, cy = 7.0f + 0.2f * innerH + radius + 4.0f;
        // atan2 of the horizontal offset over the height above the pivot measures the angle from
        // straight up, positive to the right.
        const float angle = juce::radiansToDegrees (std::atan2 ((float) darkestX / scale - cx, cy - rowY));
        EXPECT_NEAR (angle, row.degrees, 1.0f);
        EXPECT_LT (darkest, 60.0f);
    }
}

TEST (LedLadder, LitCountsByLevel)
{
    struct Row { float level; int lit; };
    // The rows fit level × 22 rounded to the nearest LED: 0.02 gives 0.44, so 0 are lit; 0.03
    // gives 0.66, so 1 is lit.
    for (const auto& row : { Row { 0.0f, 0 }, Row { 0.02f, 0 }, Row { 0.03f, 1 }, Row { 0.5f, 11 }, Row { 1.0f, 22 } })
        EXPECT_EQ (Kp::Leds::litCountFor (row.level, 22), row.lit) << row.level;
}

TEST_F (MeterFixture, LadderRisesFastFallsSlowlyAndStopsWhenSettled)
{
    Kp::Leds leds (look);
    leds.stopTimer();
    leds.fullScale = 12.0f;
    leds.target = 3.0f / leds.fullScale;       // 3 dB of reduction

    // On the way up, each tick closes 0.6 of the gap to 0.25. That gives 0.25 × 0.6 = 0.15, then
    // 0.15 + 0.1 × 0.6 = 0.21, then 0.234, and so on.
    const float expected[] { 0.15f, 0.21f, 0.234f, 0.2436f, 0.24744f };
    for (float want : expected)
    {
        leds.timerCallback();
        EXPECT_NEAR (leds.getLevel(), want, 0.0005f);
    }
    tick (leds, 10);
    EXPECT_NEAR (leds.getLevel(), 0.24744f, 0.0005f);
    // 0.24744 × 22 is about 5.44, so 5 LEDs are lit.
    EXPECT_EQ (leds.litCount(), 5);

    leds.target = 1.0f;
    tick (leds, 40);
    EXPECT_GT (leds.getLevel(), 0.995f);
    EXPECT_LT (leds.getLevel(), 1.0f);
    EXPECT_EQ (leds.litCount(), 22);

    leds.target = 0.0f;
    const float before = leds.getLevel();
    leds.timerCallback();
    // Falling is slower: each tick multiplies the level by 0.78 instead of closing 0.6 of the gap.
    EXPECT_NEAR (leds.getLevel(), before * 0.78f, 1e-5f);
    tick (leds, 60);
    EXPECT_LT (leds.getLevel(), 0.01f);
    EXPECT_EQ (leds.litCount(), 0);
}

TEST_F (MeterFixture, LitLedsGlowInTheirColoursAndUnlitOnesStayDim)
{
    Kp::Leds leds (look);
    leds.stopTimer();
    leds.setSize (350, 13);
    leds.target = 1.0f;
    tick (leds, 40);
    const auto lit = Pixels::paintComponent (leds, 2.0f, juce::Colours::black);
    leds.target = 0.0f;
    tick (leds, 80);
    const auto dark = Pixels::paintComponent (leds, 2.0f, juce::Colours::black);

    // The 22 LEDs share 350 units, less the 21 gaps of 3 between them, so each one is about 13.05
    // wide. centreOf doubles the pitch for the 2× image and samples the strip's mid-height at y
    // 13.
    const float e = (350.0f - 21.0f * 3.0f) / 22.0f;
    const auto centreOf = [&] (int i) { return juce::Point<int> ((int) ((3.0f + e) * (float) i * 2.0f + e), 13); };
    struct Row { int led; juce::uint32 colour; };
    // The rows sample the first and last LED of three colour bands: LEDs 0 to 12, 13 to 17 and 18
    // to 21.
    for (const auto& row : { Row { 0, 0xFFE8903A }, Row { 12, 0xFFE8903A }, Row { 13, 0xFFD9C04A }, Row { 17, 0xFFD9C04A },
                             Row { 18, 0xFFC8483A }, Row { 21, 0xFFC8483A } })
    {
        SCOPED_TRACE (row.led);
        const auto p = centreOf (row.led);
        const auto on = lit.getPixelAt (p.x, p.y), off = dark.getPixelAt (p.x, p.y);
        const juce::Colour want (row.colour);
        EXPECT_NEAR (on.getRed(), want.getRed() * 0.95f + 0.05f * want.getRed() * 0.33f, 12.0f);
        EXPECT_NEAR (on.getGreen(), want.getGreen() * 0.95f, 14.0f);
        // An unlit LED keeps about 13% of its colour's red, measured in the image painted after
        // the ladder has fallen to dark.
        EXPECT_NEAR (off.getRed(), want.getRed() * 0.13f, 3.0f);
    }
}

TEST_F (MeterFixture, TubeGlowEasesTowardItsTargetAndBrightensThePicture)
{
    Kp::TubeWindow tube (look, juce::ImageCache::getFromMemory (BinaryData::tube_jpg, BinaryData::tube_jpgSize));
    tube.stopTimer();
    tube.setSize (62, 92);
    // A new tube window starts at a glow of 0.5, before any tick has run.
    EXPECT_EQ (tube.getGlow(), 0.5f);

    const auto meanLevel = [&] {
        const auto image = Pixels::paintComponent (tube, 2.0f, juce::Colours::black);
        return Pixels::meanAround (image, 62, 95, 40);
    };

    tube.target = 0.0f;
    tick (tube, 60);
    EXPECT_LT (tube.getGlow(), 0.0167f);
    const auto dim = meanLevel();

    tube.target = 1.0f;
    tick (tube, 60);
    const float settled = tube.getGlow();
    EXPECT_GT (settled, 1.0f - 0.0167f);
    const auto bright = meanLevel();
    EXPECT_GT (Pixels::luminance (bright), Pixels::luminance (dim) * 1.5f);
    EXPECT_GT (bright.getRed(), bright.getBlue() + 40);

    // From 0.5 toward 1: 0.59, 0.664, 0.724 ...
    Kp::TubeWindow fresh (look, {});
    fresh.stopTimer();
    fresh.target = 1.0f;
    // Each tick closes 0.18 of the gap to the target. From 0.5, the gap of 0.5 gives 0.59, then
    // 0.59 + 0.41 × 0.18 = 0.6638, then 0.72432.
    const float expected[] { 0.59f, 0.6638f, 0.72432f };
    for (float want : expected)
    {
        fresh.timerCallback();
        EXPECT_NEAR (fresh.getGlow(), want, 1e-4f);
    }
}

TEST_F (MeterFixture, TubePictureOverfillsTheWindowAndANullPictureStillDraws)
{
    const auto area = Kp::TubeWindow::pictureArea (62.0f, 92.0f, 480, 600);
    // The picture's height is 1.38 times the window height, 126.96 for a 92-high window. Its width
    // follows the 480:600 picture, at 0.8 of that height.
    EXPECT_NEAR (area.getHeight(), 1.38f * 92.0f, 1e-3f);
    EXPECT_NEAR (area.getWidth(), 1.38f * 92.0f * 0.8f, 1e-3f);
    EXPECT_NEAR (area.getCentreX(), 31.0f, 1e-3f);
    // The overfill beyond the window height is placed 54% above the top edge, so the picture's y
    // is negative.
    EXPECT_NEAR (-area.getY(), (area.getHeight() - 92.0f) * 0.54f, 1e-3f);

    const auto wide = Kp::TubeWindow::pictureArea (200.0f, 92.0f, 480, 600);
    // When the window is wider than the height rule allows, the width fills the window instead.
    // 200 × 600 / 480 gives a height of 250, placed with the same 0.54 split.
    EXPECT_FLOAT_EQ (wide.getWidth(), 200.0f);
    EXPECT_FLOAT_EQ (wide.getHeight(), 250.0f);
    EXPECT_NEAR (wide.getY(), (92.0f - 250.0f) * 0.54f, 1e-3f);

    Kp::TubeWindow blank (look, {});
    blank.setSize (62, 92);
    const auto image = Pixels::paintComponent (blank, 1.0f, juce::Colours::white);
    const auto centre = image.getPixelAt (31, 48);
    EXPECT_LT (Pixels::luminance (centre), 60.0f);             // near black, nothing of the white behind
    // Even with a null picture the window still paints its own dark face and glow, covering the
    // white background.
    EXPECT_GT (centre.getRed(), centre.getBlue());              // with the orange glow over it
}
