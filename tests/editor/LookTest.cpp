#include "widgets/Fonts.h"
#include "widgets/Look.h"
#include "widgets/TextRepair.h"
#include "widgets/Widget.h"

#include <gtest/gtest.h>

namespace
{
    struct FinishRow
    {
        bool walnut, dark;
        juce::uint32 ink, legend, heading, dial, accent;
    };

    const FinishRow finishes[] {
        { true, false, 0xFF171614, 0xFF46433D, 0xFF6A2F08, 0xFF34322D, 0xFFF6A43A },
        { false, true, 0xFFEFE3C2, 0xFF9A8F74, 0xFFE0B04C, 0xFFB8AB8A, 0xFFF3B640 },
    };
}

TEST (Finishes, BothRecordsCarryTheirColoursAndAFullSizePlate)
{
    for (const auto& row : finishes)
    {
        SCOPED_TRACE (row.walnut ? "walnut" : "gold");
        const auto f = Kp::makeFinish (row.walnut);
        EXPECT_EQ (f.dark, row.dark);
        EXPECT_EQ (f.ink.getARGB(), row.ink);
        EXPECT_EQ (f.legend.getARGB(), row.legend);
        EXPECT_EQ (f.heading.getARGB(), row.heading);
        EXPECT_EQ (f.dial.getARGB(), row.dial);
        EXPECT_EQ (f.accent.getARGB(), row.accent);
        EXPECT_EQ (f.pointerDark.getARGB(), 0xFF14120Fu);
        EXPECT_EQ (f.pointerLight.getARGB(), 0xFFF4ECD8u);
        ASSERT_TRUE (f.plate.isValid());
        EXPECT_EQ (f.plate.getWidth(), 3120);
        EXPECT_EQ (f.plate.getHeight(), 1470);

        // Colour roles 0..4, anything else is ink.
        const juce::uint32 byRole[] { row.ink, row.legend, row.heading, row.dial, row.accent };
        for (int role = 0; role < 5; ++role)
            EXPECT_EQ (f.colourForRole (role).getARGB(), byRole[role]);
        EXPECT_EQ (f.colourForRole (7).getARGB(), row.ink);
        EXPECT_EQ (f.colourForRole (-1).getARGB(), row.ink);
    }

    // The pictures are decoded once and shared through the image cache.
    EXPECT_EQ (Kp::makeFinish (true).plate, Kp::makeFinish (true).plate);
}

TEST (Fonts, KindsPickTheirTypefaceAndTrackingBecomesAKerningFactor)
{
    struct Row { int kind; const char* family; };
    const Row rows[] { { Kp::plate, "Oswald" }, { Kp::title, "Bebas Neue" }, { Kp::mono, "Space Mono" },
                       { 5, "Oswald" }, { -3, "Oswald" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        const auto font = Kp::makeFont (row.kind, 10.0f, 0.0f);
        EXPECT_EQ (font.getTypefaceName(), row.family);
        EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    }

    EXPECT_FLOAT_EQ (Kp::makeFont (Kp::plate, 8.5f, 2.6f).getExtraKerningFactor(), 2.6f / 8.5f);
    EXPECT_FLOAT_EQ (Kp::makeFont (Kp::title, 36.0f, 1.0f).getExtraKerningFactor(), 1.0f / 36.0f);

    const auto bold = Kp::monoFont (12.0f, true), regular = Kp::monoFont (11.0f, false);
    EXPECT_EQ (bold.getTypefaceName(), "Space Mono");
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (bold.getHeight(), 12.0f);

    // A typeface that could not be made gives the default font in bold at the height.
    const auto fallback = Kp::fontOrDefault (nullptr, 9.0f);
    EXPECT_TRUE (fallback.isBold());
    EXPECT_FLOAT_EQ (fallback.getHeight(), 9.0f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (Fonts, EmbeddedTypefacesMeasureText)
{
    // A real typeface gives real widths: wider text, wider tracking, taller font all measure more.
    const auto w = Kp::fontcompat::stringWidth (Kp::makeFont (Kp::plate, 10.0f, 0.0f), "KELVANE");
    EXPECT_GT (w, 20.0f);
    EXPECT_GT (Kp::fontcompat::stringWidth (Kp::makeFont (Kp::plate, 10.0f, 2.0f), "KELVANE"), w + 10.0f);
    EXPECT_GT (Kp::fontcompat::stringWidth (Kp::makeFont (Kp::plate, 20.0f, 0.0f), "KELVANE"), w * 1.8f);
    EXPECT_EQ (Kp::fontcompat::stringWidth (Kp::makeFont (Kp::plate, 10.0f, 0.0f), ""), 0.0f);
}

TEST (TextRepair, UndoesDoubleEncodingAndLeavesEverythingElse)
{
    const auto fromUtf8 = [] (const char* s) { return juce::String::fromUTF8 (s); };
    // "é" encoded twice reads as "Ã©"; "·" as "Â·"; "–" as "â€“" is not Latin-1 and is left alone.
    struct Row { juce::String in, out; };
    const Row rows[] {
        { fromUtf8 ("Caf\xc3\x83\xc2\xa9"), fromUtf8 ("Caf\xc3\xa9") },
        { fromUtf8 ("12AX7 \xc3\x82\xc2\xb7 4X"), fromUtf8 ("12AX7 \xc2\xb7 4X") },
        { fromUtf8 ("Caf\xc3\xa9"), fromUtf8 ("Caf\xc3\xa9") },               // genuine Latin-1 text
        { fromUtf8 ("\xc3\xa9t\xc3\xa9 \xc2\xb0"), fromUtf8 ("\xc3\xa9t\xc3\xa9 \xc2\xb0") },
        { fromUtf8 ("\xc3\xa2\xe2\x82\xac\xe2\x80\x9c"), fromUtf8 ("\xc3\xa2\xe2\x82\xac\xe2\x80\x9c") }, // above U+00FF
        { "plain ASCII", "plain ASCII" },
        { {}, {} },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Kp::repairText (row.in), row.out) << row.in;
}

namespace
{
    struct CountingWidget : Kp::Widget
    {
        using Kp::Widget::Widget;
        void changeListenerCallback (juce::ChangeBroadcaster* b) override { ++heard; Kp::Widget::changeListenerCallback (b); }
        int heard = 0;
    };
}

TEST (Look, FinishChangesReachWidgetsOnceOnALaterTurnOfTheMessageLoop)
{
    Kp::Look look;
    CountingWidget widget (look);

    look.setFinish (Kp::makeFinish (true));
    look.setFinish (Kp::makeFinish (false));
    EXPECT_EQ (widget.heard, 0);            // asynchronous
    EXPECT_TRUE (look.finish().dark);       // but read at paint time, already the last one

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (widget.heard, 1);
    EXPECT_TRUE (look.finish().dark);
}

TEST (Look, AWidgetStopsListeningWhenDestroyed)
{
    Kp::Look look;
    {
        CountingWidget gone (look);
        look.setFinish (Kp::makeFinish (true));
    }
    // The pending broadcast finds no listener and nothing is called on freed memory.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    CountingWidget widget (look);
    look.setFinish (Kp::makeFinish (false));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (widget.heard, 1);
}
