#include "../support/Pixels.h"
#include "editor/KxLookAndFeel.h"
#include "widgets/HiddenLook.h"

#include <gtest/gtest.h>

TEST (KxLookAndFeel, TooltipsOpenAwayFromTheNearestEdgesAndStayInsideTheEditor)
{
    KxLookAndFeel lf;
    const juce::Rectangle<int> editor (0, 0, 1040, 490);
    const juce::String tip = "Target: the loudness and tone each master mode aims for.";

    struct Row { const char* where; juce::Point<int> mouse; bool left, above; };
    const Row rows[] {
        { "upper left", { 40, 30 }, false, false },
        { "upper right", { 1000, 30 }, true, false },
        { "lower left", { 40, 470 }, false, true },
        { "lower right", { 1030, 480 }, true, true },
        { "centre", { 520, 245 }, false, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.where);
        const auto r = lf.getTooltipBounds (tip, row.mouse, editor);
        EXPECT_TRUE (editor.contains (r)) << r.toString();
        EXPECT_GT (r.getWidth(), 40);
        EXPECT_GT (r.getHeight(), 10);
        if (row.left)
            EXPECT_LT (r.getRight(), row.mouse.x);
        else
            EXPECT_GT (r.getX(), row.mouse.x);
        if (row.above)
            EXPECT_LT (r.getBottom(), row.mouse.y);
        else
            EXPECT_GT (r.getY(), row.mouse.y);
    }

    // Right at a corner the box is pushed back inside.
    EXPECT_TRUE (editor.contains (lf.getTooltipBounds (tip, { 1039, 0 }, editor)));
    EXPECT_TRUE (editor.contains (lf.getTooltipBounds (tip, { 0, 489 }, editor)));

    // A long tip wraps at 400 px instead of running across the window.
    const auto wide = lf.getTooltipBounds (tip + " " + tip + " " + tip, { 100, 100 }, editor);
    EXPECT_LE (wide.getWidth(), 414);
    EXPECT_GT (wide.getHeight(), lf.getTooltipBounds (tip, { 100, 100 }, editor).getHeight());
}

TEST (KxLookAndFeel, TooltipIsARoundedCardWithItsText)
{
    KxLookAndFeel lf;
    const auto bounds = lf.getTooltipBounds ("RE-LISTEN", { 10, 10 }, { 0, 0, 1040, 490 });
    const auto image = Pixels::render (bounds.getWidth(), bounds.getHeight(), 1.0f, juce::Colours::transparentBlack,
                                       [&] (juce::Graphics& g) { lf.drawTooltip (g, "RE-LISTEN", bounds.getWidth(), bounds.getHeight()); });
    // Corners are cut by the rounding, the middle of the edge is the outline, the text is light.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    const auto middle = image.getPixelAt (bounds.getWidth() / 2, bounds.getHeight() - 3);
    EXPECT_EQ (middle.getARGB(), 0xFF2A2622u);
    EXPECT_GT (Pixels::countPixels (image, [] (juce::Colour c) { return Pixels::luminance (c) > 150.0f; }), 20);
}

TEST (KxLookAndFeel, CornerResizerIsInvisibleUntilTheMouseIsOnIt)
{
    KxLookAndFeel lf;
    const auto drawn = [&] (bool over, bool dragging) {
        const auto image = Pixels::render (18, 18, 1.0f, juce::Colours::transparentBlack,
                                           [&] (juce::Graphics& g) { lf.drawCornerResizer (g, 18, 18, over, dragging); });
        return Pixels::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
    };
    EXPECT_EQ (drawn (false, false), 0);
    const int dots = drawn (true, false);
    EXPECT_GT (dots, 6);
    EXPECT_LT (dots, 40);                  // six small dots, not a filled corner
    EXPECT_EQ (drawn (false, true), dots);
}

TEST (KxLookAndFeel, LabelsRepairDoubleEncodedTextAndDimWhenDisabled)
{
    KxLookAndFeel lf;
    juce::Label repaired, genuine;
    for (auto* label : { &repaired, &genuine })
    {
        label->setLookAndFeel (&lf);
        label->setSize (120, 20);
        label->setFont (juce::Font (14.0f));
    }
    repaired.setText (juce::String::fromUTF8 ("hiss \xc3\x82\xc2\xb1 dB"), juce::dontSendNotification);
    genuine.setText (juce::String::fromUTF8 ("hiss \xc2\xb1 dB"), juce::dontSendNotification);

    const auto a = Pixels::paintComponent (repaired, 1.0f, juce::Colours::black);
    const auto b = Pixels::paintComponent (genuine, 1.0f, juce::Colours::black);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    const auto brightest = [] (const juce::Image& image) {
        float best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, Pixels::luminance (image.getPixelAt (x, y)));
        return best;
    };
    const float lit = brightest (b);
    genuine.setEnabled (false);
    const float dimmed = brightest (Pixels::paintComponent (genuine, 1.0f, juce::Colours::black));
    EXPECT_NEAR (dimmed / lit, 0.5f, 0.05f);

    for (auto* label : { &repaired, &genuine })
        label->setLookAndFeel (nullptr);
}

TEST (HiddenLook, DrawsNoSliderAndStylesTheValueBubble)
{
    juce::SharedResourcePointer<Kp::HiddenLook> look;
    EXPECT_EQ (look->findColour (juce::TooltipWindow::textColourId).getARGB(), 0xFFF6A43Au);
    EXPECT_EQ (look->findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xFF111010u);

    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look.getObject());
    slider.setSize (60, 60);
    const auto image = Pixels::paintComponent (slider, 1.0f);
    EXPECT_EQ (Pixels::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_EQ (look->getSliderPopupFont (slider).getTypefaceStyle(), "Bold");
    slider.setLookAndFeel (nullptr);

    struct Bubble : juce::BubbleComponent { void paintContent (juce::Graphics&, int, int) override {} void getContentSize (int& w, int& h) override { w = h = 10; } } bubble;
    const auto drawn = Pixels::render (40, 20, 1.0f, juce::Colours::transparentBlack, [&] (juce::Graphics& g) {
        look->drawBubble (g, bubble, { 20.0f, 25.0f }, { 0.0f, 0.0f, 40.0f, 20.0f });
    });
    const auto body = drawn.getPixelAt (20, 10);
    EXPECT_EQ (body.getAlpha(), 0xF2);
    EXPECT_NEAR (body.getRed(), 0x11, 2);
    EXPECT_NEAR (body.getBlue(), 0x10, 2);
    EXPECT_EQ (drawn.getPixelAt (0, 0).getAlpha(), 0);               // rounded corner
    EXPECT_GT (drawn.getPixelAt (20, 0).getRed(), drawn.getPixelAt (20, 10).getRed() + 40); // amber outline
}
