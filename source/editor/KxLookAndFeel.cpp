/*
 * Gives the editor its look: a dark colour scheme with per-widget colour overrides set once in the
 * constructor, and drawing and font overrides for labels, tooltips, the corner resizer and the
 * standard controls. Label and tooltip text both pass through Kp::repairText before drawing.
 * Tooltip measuring and drawing share one layout routine, so the box getTooltipBounds sizes fits
 * the text drawTooltip lays out. The mono fonts for buttons, combo boxes, menus and alert windows
 * come from Kp::monoFont.
 */
#include "KxLookAndFeel.h"

#include "widgets/Fonts.h"
#include "widgets/TextRepair.h"

namespace
{
// The values fill LookAndFeel_V4::ColourScheme's slots in the order its constructor takes them;
// the trailing comments name each slot.
juce::LookAndFeel_V4::ColourScheme rackScheme()
{
    return { 0xFF191613,   // windowBackground
             0xFF14110F,   // widgetBackground
             0xFF211D1A,   // menuBackground
             0xFF3E3A36,   // outline
             0xFFE9E8E6,   // defaultText
             0xFF3E3A36,   // defaultFill
             0xFFFFFFFF,   // highlightedText
             0xFFF56B0F,   // highlightedFill
             0xFFE9E8E6 }; // menuText
}

// Tooltips are set in bold at this height and wrap at tooltipMaxWidth, so a long tooltip grows
// taller rather than wider.
constexpr float tooltipTextHeight = 13.0f;
constexpr float tooltipMaxWidth = 400.0f;
}

KxLookAndFeel::KxLookAndFeel()
{
    // The scheme goes first because LookAndFeel_V4 derives its default widget colours from it. The
    // setColour calls below then override those defaults, and would be overwritten if the scheme
    // were set after them.
    setColourScheme (rackScheme());

    const std::initializer_list<std::pair<int, juce::uint32>> explicitColours {
        { juce::Slider::rotarySliderFillColourId, 0xFFF56B0F },
        { juce::Slider::trackColourId, 0xFFF56B0F },
        { juce::Slider::rotarySliderOutlineColourId, 0xFF706B63 },
        { juce::Slider::thumbColourId, 0xFFCBCBCE },
        { juce::Slider::backgroundColourId, 0xFF100E0C },
        { juce::Slider::textBoxTextColourId, 0xFFE9E8E6 },
        { juce::Slider::textBoxBackgroundColourId, 0xFF14110F },
        { juce::Slider::textBoxOutlineColourId, 0xFF3E3A36 },
        { juce::TextButton::buttonColourId, 0xFF3A3A40 },
        { juce::TextButton::buttonOnColourId, 0xFFF56B0F },
        { juce::TextButton::textColourOffId, 0xFFE9E8E6 },
        { juce::TextButton::textColourOnId, 0xFFFFFFFF },
        { juce::ToggleButton::textColourId, 0xFFB9B9BD },
        { juce::ToggleButton::tickColourId, 0xFFF56B0F },
        { juce::Label::textColourId, 0xFFE9E8E6 },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::Label::outlineColourId, 0x00000000 },
        { juce::ComboBox::backgroundColourId, 0xFF14110F },
        { juce::ComboBox::textColourId, 0xFFE9E8E6 },
        { juce::ComboBox::outlineColourId, 0xFF3E3A36 },
        { juce::ComboBox::arrowColourId, 0xFFF56B0F },
        { juce::ComboBox::focusedOutlineColourId, 0xFFF56B0F },
        { juce::PopupMenu::backgroundColourId, 0xFF211D1A },
        { juce::PopupMenu::textColourId, 0xFFE9E8E6 },
        { juce::PopupMenu::headerTextColourId, 0xFFB9B9BD },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFF56B0F },
        { juce::PopupMenu::highlightedTextColourId, 0xFFFFFFFF },
        { juce::TooltipWindow::backgroundColourId, 0xFF2A2622 },
        { juce::TooltipWindow::textColourId, 0xFFE9E8E6 },
        { juce::TooltipWindow::outlineColourId, 0x59F56B0F },
        { juce::TextEditor::backgroundColourId, 0xFF14110F },
        { juce::TextEditor::textColourId, 0xFFE9E8E6 },
        { juce::TextEditor::highlightColourId, 0x59F56B0F },
        { juce::TextEditor::outlineColourId, 0xFF3E3A36 },
        { juce::TextEditor::focusedOutlineColourId, 0xFFF56B0F },
        { juce::CaretComponent::caretColourId, 0xFFF56B0F },
        { juce::AlertWindow::backgroundColourId, 0xFF2A2622 },
        { juce::AlertWindow::textColourId, 0xFFE9E8E6 },
        { juce::AlertWindow::outlineColourId, 0xFF3E3A36 },
        { juce::ResizableWindow::backgroundColourId, 0xFF191613 },
        { juce::ScrollBar::thumbColourId, 0xFF706B63 },
        { juce::BubbleComponent::backgroundColourId, 0xFF191613 },
        { juce::BubbleComponent::outlineColourId, 0xFF3E3A36 },
    };
    // Each pair is a colour id and its ARGB value, set on this look-and-feel so every widget using
    // it picks the colour up.
    for (const auto& [id, argb] : explicitColours)
        setColour (id, juce::Colour (argb));
}

void KxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its text editor shows the text, so the stock drawing is
    // used instead of the repaired text.
    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // A disabled label draws its text at half alpha.
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);

    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // The text may wrap onto as many lines as whole font heights fit in the area, and never fewer
    // than one. A 30 px area with a 13 px font gives 2 lines.
    const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
    // drawFittedText may squeeze the text horizontally, but never below the label's own minimum
    // scale.
    g.drawFittedText (Kp::repairText (label.getText()), area, label.getJustificationType(), lines,
                      label.getMinimumHorizontalScale());
}

// Returns the label's own font, so each label keeps the font it was given.
juce::Font KxLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

// Centred, bold and wrapped at tooltipMaxWidth. JUCE 8 builds the font from FontOptions; earlier
// versions use the Font constructor.
juce::TextLayout KxLookAndFeel::layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
#if JUCE_MAJOR_VERSION >= 8
    s.append (Kp::repairText (text), juce::FontOptions (tooltipTextHeight, juce::Font::bold), colour);
#else
    s.append (Kp::repairText (text), juce::Font (tooltipTextHeight, juce::Font::bold), colour);
#endif
    juce::TextLayout layout;
    layout.createLayout (s, tooltipMaxWidth);
    return layout;
}

juce::Rectangle<int> KxLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    // Only the size matters here, so the colour is arbitrary.
    const auto layout = layoutTooltip (text, juce::Colours::black);
    // Padding of 14 px across and 10 px down around the text.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 10.0f);

    // A pointer in the right half of the parent area puts the box to its left with 12 px to spare,
    // otherwise 24 px to its right. With a parent spanning 0 to 1000, a pointer at x 700 and a 200
    // px box, x is 700 - 200 - 12 = 488.
    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12 : screenPos.x + 24;
    // Vertically the box goes 6 px above the pointer in the lower half and 6 px below it in the
    // upper half.
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;
    // Near an edge, the box is pushed back inside the parent area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void KxLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The outline is inset by half a pixel so its 1 px stroke lands on whole pixels. jmax keeps
    // the size from going negative on a box under 1 px.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 6.0f, 1.0f);

    // The text is drawn across the whole box; the centred justification places it inside the
    // padding.
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, { 0.0f, 0.0f, w, h });
}

void KxLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Nothing is drawn unless the mouse is over the resizer or dragging it, so the corner stays
    // bare otherwise.
    if (! isMouseOver && ! isMouseDragging)
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    // Column c, counted leftward from the right edge, holds 3 - c dots, each 4 px apart. That
    // gives 3 + 2 + 1 = 6 dots in a triangle filling the bottom-right corner.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r <= 2 - c; ++r)
            g.fillEllipse ((float) (w - 4 - 4 * c), (float) (h - 4 - 4 * r), 1.8f, 1.8f);
}

juce::Font KxLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 42% of the button height, held between 9 and 11. A 24 px button gives 10.08; a
    // 30 px button gives 11.
    return Kp::monoFont (juce::jlimit (9.0f, 11.0f, 0.42f * (float) buttonHeight), true);
}

void KxLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                          bool highlighted, bool down)
{
    // Inset by half a pixel so the 1 px outline stays inside the button.
    auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    // A disabled button fills at half alpha.
    auto fill = background.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // Pressing shifts the fill further from its own colour than hovering does (0.2 against 0.08).
    if (down || highlighted)
        fill = fill.contrasting (down ? 0.2f : 0.08f);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 4.0f);
    // The border uses the combo box outline colour, so buttons and combo boxes share one edge
    // colour.
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

juce::Font KxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Kp::monoFont (11.0f, true);
}

void KxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                  int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> bounds (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 4.0f);
    // A focused box, or one whose child has focus, gets the focused outline colour.
    g.setColour (box.findColour (box.hasKeyboardFocus (true) ? juce::ComboBox::focusedOutlineColourId
                                                              : juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    // The arrow sits 12 px in from the right edge and is centred vertically. It is a downward
    // triangle 8 px wide and 5 px tall.
    const float cx = (float) width - 12.0f, cy = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    // A disabled box dims its arrow to 40% alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 1.0f : 0.4f));
    g.fillPath (arrow);
}

juce::Font KxLookAndFeel::getPopupMenuFont()
{
    return Kp::monoFont (12.0f, false);
}

void KxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    // The menu is edged in the same outline colour as combo boxes.
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height);
}

// Alert windows use a 14 px bold title over 12 px regular text.
juce::Font KxLookAndFeel::getAlertWindowTitleFont() { return Kp::monoFont (14.0f, true); }
juce::Font KxLookAndFeel::getAlertWindowMessageFont() { return Kp::monoFont (12.0f, false); }
juce::Font KxLookAndFeel::getAlertWindowFont() { return Kp::monoFont (12.0f, false); }
