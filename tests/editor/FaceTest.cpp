/*
 * Tests Kp::Face and its plate texts. makePlateTexts gives twelve entries with fixed words, fonts,
 * rotations and colour roles. A face whose finish has no picture paints a flat 0x1C1C1E fill, with
 * the title and both rotated side texts in place. A finish change reaches the face's cached plate
 * only after the message loop runs.
 */
#include "../support/Pixels.h"
#include "widgets/Face.h"

#include <gtest/gtest.h>

namespace
{
    bool differsFromFill (juce::Colour c)
    {
        // A pixel counts as ink when its summed channel distance from the 0x1C1C1E fill exceeds
        // 24, which tolerates anti-aliasing noise.
        return std::abs ((int) c.getRed() - 0x1C) + std::abs ((int) c.getGreen() - 0x1C) + std::abs ((int) c.getBlue() - 0x1E) > 24;
    }
}

TEST (Face, PrintedTextsAreTheTwelvePlateWords)
{
    const auto texts = Kp::makePlateTexts();
    ASSERT_EQ (texts.size(), 12u);
    // The middle dot, U+00B7, separates the words in two of the texts.
    const juce::String dot = juce::String::charToString ((juce::juce_wchar) 0x00B7);
    EXPECT_EQ (texts[0].text, "KELVANE");
    EXPECT_EQ (texts[0].fontKind, Kp::title);
    EXPECT_EQ (texts[1].text, "TUBE COMPONENT MASTER ENGINE  " + dot + "  MODEL KV-1");
    EXPECT_EQ (texts[9].text, "12AX7  " + dot + "  4X OVERSAMPLED");
    // Without a version argument the placeholder @VER@ is left in the last text.
    EXPECT_EQ (texts[11].text, "KELVANE  v@VER@");
    EXPECT_EQ (texts[10].rotation, -90.0f);
    EXPECT_EQ (texts[11].rotation, 90.0f);
    // Texts 2 to 5 all use colour role 2.
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ (texts[(size_t) i].colourRole, 2) << texts[(size_t) i].text;
}

TEST (Face, WithoutAPictureTheFaceIsAFlatFillWithItsTexts)
{
    Kp::Look look;                           // default finish: no picture, dark emboss
    Kp::Finish flat;
    flat.ink = juce::Colour (0xFFEFE3C2);
    flat.legend = juce::Colour (0xFF9A8F74);
    flat.heading = juce::Colour (0xFFE0B04C);
    look.setFinish (flat);
    Kp::Face face (look);
    face.setTexts (Kp::makePlateTexts ("1.3.1"));
    face.setSize (1040, 490);

    const auto image = Pixels::paintComponent (face, 1.0f);
    EXPECT_EQ (image.getPixelAt (700, 250).getARGB(), 0xFF1C1C1Eu);   // an empty stretch of plate
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0xFF1C1C1Eu);

    // The title is printed at its place, the side texts run along the edges centred at mid-height.
    int title = 0;
    // A box at the top left where the title is printed; more than 300 ink pixels must fall in it.
    for (int y = 10; y < 44; ++y)
        for (int x = 44; x < 140; ++x)
            title += differsFromFill (image.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_GT (title, 300);

    // The side texts run down the left and right edges, searched in a band 7 pixels either side of
    // x 15 and x 1025.
    for (int edgeX : { 15, 1025 })
    {
        SCOPED_TRACE (edgeX);
        // Starting top at 490 and bottom at −1 makes a band with no ink give a negative span,
        // which fails the check below.
        int top = 490, bottom = -1;
        for (int y = 0; y < 490; ++y)
            for (int x = edgeX - 7; x <= edgeX + 7; ++x)
                if (differsFromFill (image.getPixelAt (x, y)))
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
        EXPECT_GT (bottom - top, 35);
        // The ink's midpoint must lie within 4 pixels of 245, half of 490.
        EXPECT_NEAR ((top + bottom) / 2.0, 245.0, 4.0);
    }
}

TEST (Face, DropsItsCacheWhenTheFinishChanges)
{
    Kp::Look look;
    look.setFinish (Kp::makeFinish (false));
    Kp::Face face (look);
    face.setSize (1040, 490);

    const auto gold = Pixels::paintComponent (face, 1.0f);
    look.setFinish (Kp::makeFinish (true));
    const auto stillGold = Pixels::paintComponent (face, 1.0f);
    EXPECT_EQ (stillGold.getPixelAt (470, 210), gold.getPixelAt (470, 210));   // the broadcast has not arrived

    // After 30 ms of the message loop the change has arrived and the face repaints from the new
    // finish.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    const auto walnut = Pixels::paintComponent (face, 1.0f);
    // The walnut plate must be more than 60 luminance brighter than gold at the same spot.
    EXPECT_GT (Pixels::luminance (Pixels::meanAround (walnut, 470, 210, 3)),
               Pixels::luminance (Pixels::meanAround (gold, 470, 210, 3)) + 60.0f);
}
