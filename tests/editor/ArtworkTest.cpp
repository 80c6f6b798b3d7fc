/*
 * Checks the embedded faceplate pictures against the widget layout in Kp::layout. Each finish is
 * decoded and its size checked. Then small patches are averaged around points where widgets sit:
 * knob caps, meter windows, readout glass, key recesses, LED cells, the tube frame and bare panel.
 * Each patch is tested for hue, saturation or luminance. The parameterised suite runs every test
 * on both plates, and a separate test checks the tube picture's size and glow.
 */
#include "../support/Pixels.h"
#include "widgets/FaceLayout.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

// Probes the generated pictures at the places the widgets are laid out (design units x 3).
namespace
{
    namespace L = Kp::layout;
    // Converts layout coordinates into picture pixels; every probe through at() and the size test
    // multiply by it.
    constexpr int s = L::artScale;

    // Pairs a readable name with the embedded bytes and their length, so one test body can serve
    // both finishes.
    struct Plate
    {
        const char* name;
        const char* data;
        int size;
    };
    const Plate plates[] {
        { "walnut", BinaryData::kv_walnut_jpg, BinaryData::kv_walnut_jpgSize },
        { "gold", BinaryData::kv_gold_jpg, BinaryData::kv_gold_jpgSize },
    };

    // Found by gtest through argument-dependent lookup, so a failing parameter prints as its name
    // instead of raw bytes.
    void PrintTo (const Plate& plate, std::ostream* os) { *os << plate.name; }

    juce::Image decode (const char* data, int size)
    {
        // An undecodable buffer gives an invalid juce::Image, which the size test asserts against
        // before any pixel is read.
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    // Scales design coordinates by s and rounds them to whole pixels, then asks Pixels::meanAround
    // for the colour there at radius r. Most probes keep the default of 2, and probes near thin
    // edges pass 1.
    juce::Colour at (const juce::Image& image, float designX, float designY, int r = 2)
    {
        return Pixels::meanAround (image, juce::roundToInt (designX * s), juce::roundToInt (designY * s), r);
    }

    float hueDistanceDegrees (juce::Colour a, juce::Colour b)
    {
        // Hue is 0..1 in JUCE, so it is scaled to degrees. Hue wraps around, so the shorter way
        // round is taken: hues of 350° and 10° give d = 340, reported as 20.
        const float d = std::abs (a.getHue() - b.getHue()) * 360.0f;
        return std::min (d, 360.0f - d);
    }

    // Centre of a layout box in design units, kept in float so odd widths are not truncated.
    juce::Point<float> centreOf (L::Box b) { return { (float) b.x + (float) b.w * 0.5f, (float) b.y + (float) b.h * 0.5f }; }
}

class Artwork : public ::testing::TestWithParam<Plate> {};

TEST_P (Artwork, PlateHasItsSizeAndStaysSmall)
{
    const auto image = decode (GetParam().data, GetParam().size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), L::designWidth * s);
    EXPECT_EQ (image.getHeight(), L::designHeight * s);
    // The embedded file must stay under 1600 KiB, that is 1,638,400 bytes.
    EXPECT_LT (GetParam().size, 1600 * 1024);
}

TEST_P (Artwork, KnobCapsCarryTheirColoursAtTheKnobCentres)
{
    const auto image = decode (GetParam().data, GetParam().size);
    for (const auto& cap : L::knobCaps)
    {
        SCOPED_TRACE (juce::String (cap.x) + "," + juce::String (cap.y));
        const auto seen = at (image, cap.x, cap.y);
        const juce::Colour want (cap.colour);
        // The wanted colour picks the check. Saturated caps must match the hue within 20° and keep
        // some saturation. Unsaturated light caps must be bright and nearly grey. All others must
        // be dark.
        if (want.getSaturation() > 0.4f)
        {
            EXPECT_LT (hueDistanceDegrees (seen, want), 20.0f) << seen.toString();
            EXPECT_GT (seen.getSaturation(), 0.35f) << seen.toString();
        }
        else if (cap.light)
        {
            EXPECT_GT (Pixels::luminance (seen), 170.0f) << seen.toString();
            EXPECT_LT (seen.getSaturation(), 0.25f) << seen.toString();
        }
        else
        {
            EXPECT_LT (Pixels::luminance (seen), 70.0f) << seen.toString();
        }
    }
}

TEST_P (Artwork, MeterWindowsAreCreamBehindTheirMargins)
{
    const auto image = decode (GetParam().data, GetParam().size);
    for (const auto& vu : { L::vuIn, L::vuOut })
    {
        const auto c = centreOf (vu);
        // The centre plus points 60 units to either side and 25 up or down, so cream is required
        // across the window, not only at its middle.
        for (const auto& p : { c, c.translated (-60.0f, -25.0f), c.translated (60.0f, 25.0f) })
        {
            const auto seen = at (image, p.x, p.y);
            SCOPED_TRACE (p.toString() + " " + seen.toString());
            EXPECT_GT (Pixels::luminance (seen), 175.0f);
            // Red above blue by more than 10, and red ≥ green ≥ blue: the channel order of a warm
            // cream rather than a neutral white.
            EXPECT_GT (seen.getRed(), seen.getBlue() + 10);
            EXPECT_GE (seen.getRed(), seen.getGreen());
            EXPECT_GE (seen.getGreen(), seen.getBlue());
        }
        // The bezel in the margin is dark.
        EXPECT_LT (Pixels::luminance (at (image, (float) vu.x + 3.0f, c.y, 1)), 90.0f);
    }
}

TEST_P (Artwork, ReadoutGlassIsDarkAndFramedWhereTheFiguresAreDrawn)
{
    // The figures are lit amber on the glass: the glass must be near black everywhere they
    // go, on both finishes, with a frame standing round it.
    // The loudness readout's and the reference's windows.
    const auto image = decode (GetParam().data, GetParam().size);
    // Each readout window is paired with its bezel width. The frame is probed half a bezel outside
    // the window's left edge, at mid-height.
    for (const auto& [r, bezel] : { std::pair { L::loudnessReadout, L::readoutBezel }, std::pair { L::referenceWindow, L::referenceBezel } })
    {
        // A 3×3 grid at fractions of the window's width and height, where the figures are drawn.
        for (float u : { 0.1f, 0.5f, 0.9f })
            for (float v : { 0.25f, 0.5f, 0.85f })
            {
                const juce::Point<float> p ((float) r.x + u * (float) r.w, (float) r.y + v * (float) r.h);
                EXPECT_LT (Pixels::luminance (at (image, p.x, p.y, 1)), 40.0f) << p.toString();
            }
        // Between the glass and the plate, the frame's top is dark on both finishes.
        const float frameX = (float) r.x - (float) bezel * 0.5f;
        EXPECT_LT (Pixels::luminance (at (image, frameX, (float) r.y + (float) r.h * 0.5f, 1)), 90.0f) << r.x;
    }
}

TEST_P (Artwork, KeyRecessesLedCellsAndTubeFrameAreDarkWhereTheWidgetsSit)
{
    const auto image = decode (GetParam().data, GetParam().size);
    // Every push key and toggle box; the mode keys are added from L::modeKey, since their count is
    // L::modeKeyCount.
    std::vector<L::Box> keys { L::limiterToggle, L::truePeakToggle, L::compareKey, L::kelToggle, L::autoListenToggle, L::relistenButton,
                               L::finishButton, L::referenceKey, L::referenceClear };
    for (int i = 0; i < L::modeKeyCount; ++i)
        keys.push_back (L::modeKey (i));
    for (const auto& key : keys)
    {
        const auto c = centreOf (key);
        EXPECT_LT (Pixels::luminance (at (image, c.x, c.y)), 80.0f) << c.toString();
        // A second probe 6 units in from the key's left edge, still inside the recess, so a dark
        // centre alone does not pass.
        EXPECT_LT (Pixels::luminance (at (image, (float) key.x + 6.0f, c.y)), 90.0f) << c.toString();
    }

    // Cell width is the strip width less the gaps between cells, divided by the count. For
    // example, a strip 130 wide with 10 LEDs and a gap of 2 gives (130 − 18) / 10 = 11.2.
    const float cell = ((float) L::leds.w - (L::ledCount - 1) * L::ledGap) / (float) L::ledCount;
    for (int i = 0; i < L::ledCount; ++i)
    {
        // Centre of cell i: the strip's left edge, plus i steps of cell plus gap, plus half a
        // cell.
        const float x = (float) L::leds.x + (cell + L::ledGap) * (float) i + cell * 0.5f;
        EXPECT_LT (Pixels::luminance (at (image, x, (float) L::leds.y + 6.5f)), 70.0f) << "LED " << i;
    }

    // The frame around the tube window, just outside each edge.
    const auto t = L::tube;
    // Two units outside each edge of the tube window, at the middle of that edge.
    const juce::Point<float> frame[] { { t.x - 2.0f, t.y + t.h * 0.5f }, { (float) (t.x + t.w) + 2.0f, t.y + t.h * 0.5f },
                                       { t.x + t.w * 0.5f, t.y - 2.0f }, { t.x + t.w * 0.5f, (float) (t.y + t.h) + 2.0f } };
    for (const auto& p : frame)
        EXPECT_LT (Pixels::luminance (at (image, p.x, p.y, 1)), 80.0f) << p.toString();
}

TEST_P (Artwork, PlainPlateBetweenTheFeatures)
{
    // Where the faceplate prints its texts there is panel, neither a window nor a recess:
    // light aluminium on the walnut finish, near-black on the gold one.
    const auto image = decode (GetParam().data, GetParam().size);
    // The finish is told by the plate's name, since the two finishes expect opposite brightness
    // here.
    const bool walnut = juce::String (GetParam().name) == "walnut";
    // Fixed design points where texts are printed. They are averaged at radius 4 so the printed
    // letters do not dominate.
    for (const auto& p : { juce::Point<float> (470.0f, 210.0f), { 700.0f, 60.0f }, { 860.0f, 470.0f }, { 160.0f, 360.0f } })
    {
        const float l = Pixels::luminance (at (image, p.x, p.y, 4));
        if (walnut)
            EXPECT_GT (l, 120.0f) << p.toString();
        else
            EXPECT_LT (l, 50.0f) << p.toString();
    }
}

// Names each instance after its plate, giving test names ending in walnut and gold.
INSTANTIATE_TEST_SUITE_P (BothFinishes, Artwork, ::testing::ValuesIn (plates),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (TubePicture, ALitTubeBrightestAroundItsMiddle)
{
    // The tube picture is checked on its own pixel grid, not through the design scale.
    const auto image = decode (BinaryData::tube_jpg, BinaryData::tube_jpgSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 480);
    EXPECT_EQ (image.getHeight(), 600);

    // A 20-pixel-radius patch at the picture's exact centre, 240 × 300 of 480 × 600.
    const auto middle = Pixels::meanAround (image, 240, 300, 20);
    EXPECT_GT (middle.getRed(), middle.getBlue() + 60);   // warm amber
    const float centre = Pixels::luminance (middle);
    // Points 30 pixels in from each corner must be more than 60 luminance below the centre.
    for (const auto& corner : { juce::Point<int> (30, 30), { 450, 30 }, { 30, 570 }, { 450, 570 } })
        EXPECT_GT (centre, Pixels::luminance (Pixels::meanAround (image, corner.x, corner.y, 10)) + 60.0f);
    // Brighter in the middle than near the top and bottom of the glass.
    EXPECT_GT (centre, Pixels::luminance (Pixels::meanAround (image, 240, 120, 15)));
    EXPECT_GT (centre, Pixels::luminance (Pixels::meanAround (image, 240, 480, 15)));
}
