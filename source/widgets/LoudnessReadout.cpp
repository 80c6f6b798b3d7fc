/*
 * Turns loudness figures into display strings and paints them as a meter panel. show() converts
 * each LoudnessFigures into a Texts of formatted strings, and repaints only when the strings
 * change and enough time has passed. paint and lines() read only the stored Texts. A click inside
 * the enabled readout calls onReset.
 */
#include "LoudnessReadout.h"
#include "PlateDrawing.h"

#include <cmath>
#include <limits>

namespace Kp
{
namespace
{
const juce::Colour lit { 0xFFFFB44C };        // the display's amber
const juce::Colour over { 0xFFFF4A3D };       // a true peak above the ceiling
const juce::Colour comparison { 0xFFF4EEDC }; // the COMPARE key's lamp
const juce::Colour held { 0xFFFF6A2E };       // a goal KEL AI stopped short of
constexpr float labelAlpha = 0.55f;

// Lit figures glow a little into the glass around them.
void drawLit (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baseline,
              int justification, juce::Colour colour)
{
    // Four copies, offset 0.8 px up, down, left and right at 16% alpha, form the glow; the figure
    // is then drawn on top in full colour.
    g.setColour (colour.withAlpha (0.16f));
    for (auto [dx, dy] : { std::pair { -0.8f, 0.0f }, { 0.8f, 0.0f }, { 0.0f, -0.8f }, { 0.0f, 0.8f } })
        drawLabel (g, text, font, x + dx, baseline + dy, justification, false);
    g.setColour (colour);
    drawLabel (g, text, font, x, baseline, justification, false);
}
}

LoudnessReadout::LoudnessReadout (Look& l) : Widget (l)
{
    constexpr float none = -std::numeric_limits<float>::infinity();
    // Starts from figures with nothing measured, so the measured fields show dashes until the
    // first show().
    shown = textsFor ({ none, none, none, none, none, { none, none }, 2, 0.0f, none });
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Loudness of the master (EBU R 128). Click to start the integrated loudness, range and true peak again.");
}

juce::String LoudnessReadout::format (float value, bool signedGain)
{
    // Missing values, and anything that would show as -100.0 or lower, become dashes; -99.95 is
    // where rounding to tenths reaches -100.0.
    if (! std::isfinite (value) || value <= -99.95f)
        return "--.-";
    const auto rounded = std::round (value * 10.0f) / 10.0f;
    // For example, -0.04 rounds to -0.0, which compares equal to 0.0 and is replaced by it.
    auto text = juce::String (rounded == 0.0f ? 0.0f : rounded, 1);   // no "-0.0"
    // Positive signed values get a plus, so 0.26 shows as "+0.3", while 0.04 rounds to 0.0 and
    // stays unsigned.
    return signedGain && rounded > 0.0f ? "+" + text : text;
}

bool LoudnessReadout::Texts::operator== (const Texts& o) const
{
    return momentary == o.momentary && shortTerm == o.shortTerm && integrated == o.integrated && target == o.target
        && range == o.range && peakLeft == o.peakLeft && peakRight == o.peakRight && gain == o.gain
        && channels == o.channels && peakOver == o.peakOver && comparing == o.comparing && match == o.match
        && targetHeld == o.targetHeld && targetIsReference == o.targetIsReference;
}

LoudnessReadout::Texts LoudnessReadout::textsFor (const LoudnessFigures& f)
{
    Texts t;
    t.momentary = format (f.momentaryLufs, false);
    t.shortTerm = format (f.shortTermLufs, false);
    t.integrated = format (f.integratedLufs, false);
    t.target = format (f.targetLufs, false);
    t.range = format (f.rangeLu, false);
    // Any channel count other than 1 is shown as stereo. In mono the right peak text stays empty
    // and the right peak is left out of the over test.
    t.channels = f.channels == 1 ? 1 : 2;
    t.peakLeft = format (f.truePeakDb[0], true);
    t.peakRight = t.channels == 2 ? format (f.truePeakDb[1], true) : juce::String();
    t.gain = format (f.gainDb, true);
    const float peak = t.channels == 2 ? std::max (f.truePeakDb[0], f.truePeakDb[1]) : f.truePeakDb[0];
    // Compared as shown, so the lamp never disagrees with the digits beside it.
    t.peakOver = std::isfinite (peak) && std::round (peak * 10.0f) > std::round (f.ceilingDb * 10.0f);
    t.comparing = f.comparing;
    t.targetHeld = f.targetHeld;
    t.targetIsReference = f.targetIsReference;
    t.match = f.comparing ? format (f.compareMatchDb, true) : juce::String();
    return t;
}

void LoudnessReadout::show (const LoudnessFigures& figures, double nowMs)
{
    const auto next = textsFor (figures);
    // Unchanged texts, and any texts that arrive within minimumRepaintIntervalMs of the last
    // repaint, are dropped without being stored. A change in that window appears only if a later
    // call, made after the window ends, still carries it.
    if (next == shown || nowMs - lastRepaintMs < minimumRepaintIntervalMs)
        return;
    shown = next;
    lastRepaintMs = nowMs;
    repaint();
}

juce::String LoudnessReadout::comparisonText() const
{
    return shown.comparing ? "COMPARE: original " + shown.match + " dB" : juce::String();
}

std::vector<LoudnessReadout::Line> LoudnessReadout::lines() const
{
    std::vector<Line> l {
        { "momentary", shown.momentary, "LUFS" },
        { "short-term", shown.shortTerm, "LUFS" },
        { "integrated", shown.integrated, "LUFS" },
        { shown.targetIsReference ? "reference" : "target", shown.target, "LUFS" },
    };
    // While comparing, the list ends with the original's match figure and leaves out range, peaks
    // and gain, just as the painted panel does.
    if (shown.comparing)
    {
        l.push_back ({ "compare-original", shown.match, "dB" });
        return l;
    }
    l.push_back ({ "range", shown.range, "LU" });
    if (shown.channels == 2)
    {
        l.push_back ({ "true-peak-left", shown.peakLeft, "dBTP" });
        l.push_back ({ "true-peak-right", shown.peakRight, "dBTP" });
    }
    else
    {
        l.push_back ({ "true-peak", shown.peakLeft, "dBTP" });
    }
    l.push_back ({ "gain", shown.gain, "dB" });
    return l;
}

void LoudnessReadout::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto labelFont = makeFont (plate, 8.5f, 1.2f);
    const auto bigFont = monoFont (21.0f, true);
    const auto smallFont = monoFont (12.5f, true);
    const auto unitFont = makeFont (plate, 9.5f, 0.8f);

    // Top row: four loudness figures, the last the target's goal, then their unit.
    const float unitWidth = 38.0f, left = 8.0f;
    // Four equal cells fill the space between an 8 px margin and a 38 px unit column. At 400 px
    // wide each cell is 88.5 px, centred at 52.25, 140.75, 229.25 and 317.75.
    const float cell = (w - left - unitWidth) / 4.0f;
    const char* names[] { "MOMENTARY", "SHORT-TERM", "INTEGRATED", shown.targetIsReference ? "REFERENCE" : "TARGET" };
    const juce::String* values[] { &shown.momentary, &shown.shortTerm, &shown.integrated, &shown.target };
    const float labelBaseline = h * 0.19f, bigBaseline = h * 0.52f;
    for (int i = 0; i < 4; ++i)
    {
        const float centre = left + cell * ((float) i + 0.5f);
        const bool target = i == 3;
        g.setColour (lit.withAlpha (labelAlpha));
        drawLabel (g, names[i], labelFont, centre, labelBaseline, 1, false);
        // The goal figure is drawn dimmer than the measured ones, or in the `held` colour when
        // targetHeld is set.
        const auto colour = ! target ? lit : (shown.targetHeld ? held : lit.withAlpha (0.6f));
        drawLit (g, *values[i], bigFont, centre, bigBaseline, 1, colour);
    }
    g.setColour (lit.withAlpha (0.3f));
    // A thin rule at the start of the fourth cell sets the goal apart from the three measured
    // figures.
    g.fillRect (left + cell * 3.0f - 0.5f, h * 0.1f, 1.0f, h * 0.48f);
    drawLit (g, "LUFS", unitFont, w - unitWidth * 0.5f - 2.0f, bigBaseline, 1, lit.withAlpha (0.75f));

    g.setColour (lit.withAlpha (0.22f));
    g.fillRect (left, h * 0.63f, w - 2.0f * left, 1.0f);

    const float rowBaseline = h * 0.87f;
    if (shown.comparing)
    {
        // The original plays: its gain, and what the figures above still measure.
        drawLit (g, comparisonText(), smallFont, left + 2.0f, rowBaseline, 0, comparison);
        g.setColour (lit.withAlpha (labelAlpha));
        drawLabel (g, "METERS: MASTER", labelFont, w - left - 2.0f, rowBaseline - 1.0f, 2, false);
        return;
    }

    // Bottom row: range, true peak per channel, gain; each a label, figures and a unit.
    struct Figure { const char* channel; const juce::String* value; };
    // Draws left to right from x, advancing by each drawn string's measured width. It draws the
    // label, then each figure with an optional channel letter before it, then the unit pulled 2 px
    // back toward the last value.
    const auto field = [&] (float x, const char* name, std::initializer_list<Figure> figures, const char* unit, juce::Colour colour)
    {
        g.setColour (lit.withAlpha (labelAlpha));
        drawLabel (g, name, labelFont, x, rowBaseline - 1.0f, 0, false);
        x += fontcompat::stringWidth (labelFont, name) + 6.0f;
        for (const auto& f : figures)
        {
            if (f.channel != nullptr)
            {
                g.setColour (lit.withAlpha (labelAlpha));
                drawLabel (g, f.channel, labelFont, x, rowBaseline - 1.0f, 0, false);
                x += fontcompat::stringWidth (labelFont, f.channel) + 3.0f;
            }
            drawLit (g, *f.value, smallFont, x, rowBaseline, 0, colour);
            x += fontcompat::stringWidth (smallFont, *f.value) + 5.0f;
        }
        g.setColour (colour.withAlpha (0.75f));
        drawLabel (g, unit, unitFont, x - 2.0f, rowBaseline, 0, false);
    };
    field (left + 2.0f, "RANGE", { { nullptr, &shown.range } }, "LU", lit);
    const auto peakColour = shown.peakOver ? over : lit;
    if (shown.channels == 2)
        field (left + w * 0.24f, "TRUE PEAK", { { "L", &shown.peakLeft }, { "R", &shown.peakRight } }, "dBTP", peakColour);
    else
        field (left + w * 0.24f, "TRUE PEAK", { { nullptr, &shown.peakLeft } }, "dBTP", peakColour);
    field (left + w * 0.71f, "GAIN", { { nullptr, &shown.gain } }, "dB", lit);
}

void LoudnessReadout::mouseUp (const juce::MouseEvent& e)
{
    // Any release inside the enabled readout resets, wherever the press began.
    if (isEnabled() && getLocalBounds().contains (e.getPosition()) && onReset)
        onReset();
}
}
