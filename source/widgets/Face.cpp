/*
 * Paints the faceplate through one cached layer. paint hands drawPlate to drawCachedLayer together
 * with cache and cacheScale. A change broadcast empties the cache, so the plate is drawn again at
 * the next paint. makePlateTexts supplies the printed labels in drawing order, with a version
 * placeholder that its overload fills in.
 */
#include "Face.h"

namespace Kp
{
Face::Face (Look& l) : Widget (l) {}

void Face::setTexts (std::vector<PlateText> newTexts)
{
    // Only stores the texts; neither the cache is cleared nor a repaint asked for here.
    texts = std::move (newTexts);
}

void Face::paint (juce::Graphics& g)
{
    drawCachedLayer (g, { 0, 0, getWidth(), getHeight() }, true, cache, cacheScale,
                     [this] (juce::Graphics& layer) { drawPlate (layer); });
}

void Face::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Dropping the rendered image forces the plate, which depends on the finish, to be rendered
    // again.
    cache = {};
    repaint();
}

void Face::drawPlate (juce::Graphics& g)
{
    const auto& finish = look->finish();
    if (finish.plate.isValid())
    {
        // With an empty clip the stretched draw of the full plate picture is skipped.
        if (! g.getClipBounds().isEmpty())
            g.drawImage (finish.plate, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        // The flat fill stands in when the finish has no plate picture.
        g.fillAll (juce::Colour (0xFF1C1C1E));
    }

    for (const auto& text : texts)
        drawPlateText (g, finish, text, 1.0f);
}

std::vector<PlateText> makePlateTexts()
{
    // U+00B7, the middle dot, separates the words of two labels. The two labels with rotations of
    // -90 and 90 sit at the left and right edges.
    const juce::String dot = juce::String::charToString ((juce::juce_wchar) 0x00B7);
    // x, y, text, kind, height, colour role, justification, tracking, rotation, double strike
    return {
        { 44.0f, 42.0f, "KELVANE", title, 36.0f, 0, 0, 1.0f, 0.0f, false },
        { 190.0f, 36.0f, "TUBE COMPONENT MASTER ENGINE  " + dot + "  MODEL KV-1", plate, 9.5f, 1, 0, 2.6f, 0.0f, true },
        { 60.0f, 72.0f, "METERING", plate, 9.5f, 2, 0, 3.0f, 0.0f, true },
        { 489.0f, 72.0f, "TARGET", plate, 9.5f, 2, 0, 3.0f, 0.0f, true },
        { 60.0f, 232.0f, "TUBE STAGE", plate, 9.5f, 2, 0, 3.0f, 0.0f, true },
        { 60.0f, 382.0f, "KEL AI", plate, 9.5f, 2, 0, 3.0f, 0.0f, true },
        { 151.0f, 196.0f, "INPUT", plate, 8.5f, 1, 1, 2.6f, 0.0f, true },
        { 357.0f, 196.0f, "OUTPUT", plate, 8.5f, 1, 1, 2.6f, 0.0f, true },
        { 805.0f, 176.0f, "GLUE COMPRESSION", plate, 8.0f, 1, 1, 2.6f, 0.0f, true },
        { 911.0f, 350.0f, "12AX7  " + dot + "  4X OVERSAMPLED", plate, 7.5f, 1, 1, 2.2f, 0.0f, true },
        { 15.0f, 245.0f, "QUORVEL", plate, 9.0f, 1, 1, 4.0f, -90.0f, true },
        { 1025.0f, 245.0f, "KELVANE  v@VER@", plate, 9.0f, 1, 1, 4.0f, 90.0f, true },
    };
}

std::vector<PlateText> makePlateTexts (const juce::String& version)
{
    auto texts = makePlateTexts();
    for (auto& t : texts)
        t.text = t.text.replace ("@VER@", version);
    return texts;
}
}
