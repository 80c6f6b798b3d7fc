#include "Vu.h"
#include "PlateDrawing.h"

#include <array>
#include <cmath>

namespace Kp
{
namespace
{
constexpr std::array<float, 9> scaleDb { -23.0f, -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, 0.0f, 3.0f, 4.0f };
constexpr std::array<float, 9> scalePosition { 0.0f, 0.04f, 0.30f, 0.46f, 0.58f, 0.70f, 0.82f, 0.97f, 1.0f };

constexpr float stiffness = 230.0f, damping = 25.0f, step = 1.0f / 45.0f;
constexpr float peg = 1.04f, moveThreshold = 0.0004f;

const juce::Colour ink (0xFF2A2218), red (0xFFC8281E), needle (0xFF121010), hub (0xFF17120D);

struct Major { float position; const char* label; };
constexpr std::array<Major, 7> majors {{
    { 0.04f, "20" }, { 0.30f, "10" }, { 0.46f, "7" }, { 0.58f, "5" }, { 0.70f, "3" }, { 0.82f, "0" }, { 0.97f, "+3" },
}};

juce::Rectangle<int> rounded (juce::Rectangle<float> r)
{
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
}
}

Vu::Vu (Look& l) : Widget (l)
{
    setInterceptsMouseClicks (false, false);
    startTimer (periodMs);
}

Vu::~Vu()
{
    cache = {};
    stopTimer();
}

float Vu::positionForDb (float db) noexcept
{
    if (db <= scaleDb.front())
        return 0.0f;
    if (db >= scaleDb.back())
        return 1.0f;
    for (size_t k = 1; k < scaleDb.size(); ++k)
        if (scaleDb[k] >= db)
            return scalePosition[k - 1] + (scalePosition[k] - scalePosition[k - 1]) * (db - scaleDb[k - 1]) / (scaleDb[k] - scaleDb[k - 1]);
    return 1.0f;
}

void Vu::setLevelDb (float db)
{
    target = positionForDb (db);
}

void Vu::timerCallback()
{
    velocity += ((target - position) * stiffness - velocity * damping) * step;
    const float p = position + velocity * step;
    const float b = p < 0.0f ? 0.0f : std::min (peg, p);

    if (std::abs (b - position) > moveThreshold)
    {
        position = b;
        repaint();
    }
    if (b <= 0.0f || b >= peg)
        velocity = 0.0f;
}

void Vu::changeListenerCallback (juce::ChangeBroadcaster*)
{
    cache = {};
    repaint();
}

juce::Point<float> Vu::Geometry::at (float p, float r) const noexcept
{
    const float a = juce::degreesToRadians (p * 80.0f - 40.0f);
    return { cx + std::sin (a) * r, cy - std::cos (a) * r };
}

Vu::Geometry Vu::geometry() const noexcept
{
    Geometry geo;
    geo.inner = { 7.0f, 7.0f, (float) std::max (getWidth() - 14, 0), (float) std::max (getHeight() - 14, 0) };
    geo.radius = 0.62f * geo.inner.getWidth();
    geo.cx = geo.inner.getX() + 0.5f * geo.inner.getWidth();
    geo.cy = geo.inner.getY() + 0.2f * geo.inner.getHeight() + geo.radius + 4.0f;
    return geo;
}

void Vu::paint (juce::Graphics& g)
{
    drawCachedLayer (g, getLocalBounds(), false, cache, cacheScale, [this] (juce::Graphics& layer) { drawFace (layer); });

    const auto geo = geometry();
    const auto& in = geo.inner;
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (rounded (in));

        const auto tip = geo.at (position, geo.radius + 5.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
        g.drawLine (geo.cx + 1.5f, geo.cy + 1.5f, tip.x + 2.2f, tip.y + 2.4f, 2.6f);
        g.setColour (needle);
        g.drawLine (geo.cx, geo.cy, tip.x, tip.y, 1.7f);

        juce::Path disc;
        disc.addCentredArc (geo.cx, in.getBottom() + 1.0f, 17.0f, 17.0f, 0.0f,
                            -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        disc.closeSubPath();
        g.setColour (hub);
        g.fillPath (disc);

        juce::Path sheen;
        sheen.startNewSubPath (in.getX(), in.getY());
        sheen.lineTo (in.getX() + 0.62f * in.getWidth(), in.getY());
        sheen.lineTo (in.getX() + 0.18f * in.getWidth(), in.getBottom());
        sheen.lineTo (in.getX(), in.getBottom());
        sheen.closeSubPath();
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
        g.fillPath (sheen);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.drawRect (in, 2.0f);
}

void Vu::drawFace (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto& in = geo.inner;
    const float r = geo.radius;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (rounded (in));

    juce::ColourGradient backLight (juce::Colour (0x8CFFF6D8), geo.cx, in.getY() + 0.38f * in.getHeight(),
                                    juce::Colour (0x806A4A14), in.getX() - 0.1f * in.getWidth(), in.getBottom(), true);
    backLight.addColour (0.6, juce::Colour (0x00E9D6A0));
    g.setGradientFill (backLight);
    g.fillRect (in);

    juce::Path arc;
    arc.startNewSubPath (geo.at (0.0f, r));
    for (int i = 1; i <= 60; ++i)
        arc.lineTo (geo.at ((float) i / 60.0f, r));
    g.setColour (ink);
    g.strokePath (arc, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path redZone;
    redZone.startNewSubPath (geo.at (0.82f, r + 2.0f));
    for (int j = 1; j <= 20; ++j)
        redZone.lineTo (geo.at (0.82f + 0.18f * (float) j / 20.0f, r + 2.0f));
    g.setColour (red.withAlpha ((juce::uint8) 230));
    g.strokePath (redZone, juce::PathStrokeType (4.0f));

    const auto numbers = makeFont (plate, 9.5f, 0.0f);
    for (const auto& major : majors)
    {
        const auto colour = major.position > 0.8f ? red : ink;
        g.setColour (colour);
        g.drawLine ({ geo.at (major.position, r), geo.at (major.position, r - 7.0f) }, 1.4f);
        const auto label = geo.at (major.position, r - 15.0f);
        drawLabel (g, major.label, numbers, label.x, label.y + 3.0f, 1, true);
    }

    g.setColour (ink.withAlpha ((juce::uint8) 178));
    for (int k = 1; k < 40; k += 2)
        g.drawLine ({ geo.at ((float) k / 40.0f, r), geo.at ((float) k / 40.0f, r - 3.2f) }, 0.6f);

    g.setColour (ink.withAlpha ((juce::uint8) 209));
    drawLabel (g, "VU", makeFont (plate, 0.26f * in.getHeight(), 0.0f), geo.cx, in.getY() + 0.82f * in.getHeight(), 1, true);

    g.setColour (ink.withAlpha ((juce::uint8) 140));
    drawLabel (g, "QUORVEL", makeFont (plate, 6.5f, 1.6f), in.getX() + 8.0f, in.getBottom() - 6.0f, 0, false);
}
}
