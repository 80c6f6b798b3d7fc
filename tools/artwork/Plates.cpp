/*
 * Paints the two faceplates, each on a fresh canvas of the design size times artScale. A plate
 * starts as a full-size ground texture, then panel edges, features, trim, screws and dust are
 * layered over it, and developPhotograph runs last. Both plates share drawFeatures, drawScrews and
 * keepClearOfDust, and differ only in their ground texture, the Look they pass down and whether
 * edges or gold trim are drawn. Each step takes the plate seed plus its own offset, so every
 * step's randomness is independent and each run repeats exactly.
 */
#include "Plates.h"

#include "Materials.h"
#include "Noise.h"
#include "Parts.h"

#include <cmath>

namespace art
{
namespace
{
using namespace Kp::layout;

// Everything that sits on the plate, back to front; the finish only changes materials.
void drawFeatures (Canvas& canvas, const Look& look, std::uint32_t seed)
{
    drawMeterWindow (canvas, vuIn, look, seed + 1);
    drawMeterWindow (canvas, vuOut, look, seed + 2);
    for (int i = 0; i < modeKeyCount; ++i)
        drawKeyRecess (canvas, modeKey (i), look);
    for (auto key : { limiterToggle, truePeakToggle, compareKey, kelToggle, autoListenToggle, relistenButton, finishButton,
                      referenceKey, referenceClear })
        drawKeyRecess (canvas, key, look);
    drawReadoutGlass (canvas, loudnessReadout, readoutBezel, look, seed + 3);
    drawReadoutGlass (canvas, referenceWindow, referenceBezel, look, seed + 4);
    drawLedStrip (canvas, look);
    drawTubeFrame (canvas, look);
    // Every shadow goes down before any cap, so no shadow can fall across a neighbouring cap.
    for (const auto& cap : knobCaps)
        drawCapShadow (canvas, cap, look.shadowStrength);
    for (const auto& cap : knobCaps)
        drawCap (canvas, cap, look.panel);
}

void drawScrews (Canvas& canvas, const Look& look, std::uint32_t seed)
{
    Random random (seed);
    // Each screw takes the next draw in turn, so its slot angle in [0, pi) depends only on the
    // seed and the order of the screws.
    for (auto screw : screws)
        drawScrew (canvas, screw, random.range (0.0f, juce::MathConstants<float>::pi), look);
}

// The top and bottom edges of the aluminium plate are broken with a small radius: a bright
// line along the top, a dark one along the bottom.
void drawPanelEdges (Canvas& canvas)
{
    const float H = (float) canvas.getHeight(), radius = 1.5f * artScale;
    auto height = [=] (float, float y)
    {
        // d is the distance to the nearer of the top and bottom edges. The profile is a quarter
        // circle: d = 0 gives height 0, d = radius / 2 gives t = 0.5 and radius * sqrt (0.75),
        // about 0.87 radius, and d >= radius gives the full radius, so the inner edge of the band
        // is flat.
        const float d = std::min (y, H - y);
        const float t = std::min (1.0f, d / radius);
        return radius * std::sqrt (1.0f - (1.0f - t) * (1.0f - t));
    };
    auto surface = [&canvas] (float x, float y)
    {
        Surface s;
        s.cover = 1.0f;
        // Reads back the pixel already painted, so the rounded edge keeps the brushed texture;
        // this needs the ground texture to be on the canvas first.
        s.albedo = canvas.at ((int) x, (int) y);
        s.finish = aluminiumFinish();
        return s;
    };
    // Two pixels beyond the radius, so the band reaches the flat part of the profile.
    const int band = (int) radius + 2;
    renderRelief (canvas, { 0, 0, canvas.getWidth(), band }, height, surface);
    renderRelief (canvas, { 0, canvas.getHeight() - band, canvas.getWidth(), band }, height, surface);
}

// Dust stays off the meter scales and the middle of the caps, where a speck would read as
// part of a scale or a pointer.
bool keepClearOfDust (float x, float y)
{
    for (auto vu : { vuIn, vuOut, loudnessReadout, referenceWindow })
        if (toCanvas (vu).expanded (6.0f).contains (x, y))
            return true;
    for (const auto& cap : knobCaps)
        if (std::hypot (x - cap.x * (float) artScale, y - cap.y * (float) artScale) < cap.radius * (float) artScale * 0.8f)
            return true;
    return false;
}

Canvas blankPlate()
{
    return Canvas (designWidth * artScale, designHeight * artScale);
}
}

juce::Image makeWalnutPlate()
{
    const std::uint32_t seed = 0x57a1u;
    auto canvas = blankPlate();
    brushedMetal (canvas, canvas.bounds(), aluminiumColour(), seed);

    Look look;
    look.panelFinish = aluminiumFinish();
    look.bezel = linear (24, 24, 26);
    look.bezelFinish = anodisedFinish();
    look.goldRims = false;
    look.recessFloor = linear (30, 30, 32);
    look.screw = steelColour();
    look.screwFinish = steelFinish();
    look.shadowStrength = 1.0f;
    look.panel = aluminiumColour();

    // Drawn before the features so that frames and recesses overlap the broken edges, not the
    // other way round.
    drawPanelEdges (canvas);
    drawFeatures (canvas, look, seed);
    drawWalnutCheeks (canvas, seed + 50);
    drawScrews (canvas, look, seed + 60);
    dust (canvas, 120, linear (120, 118, 112), seed + 80, keepClearOfDust);
    // Last of all, so its fall-off, vignette and grain cover the dust and every feature alike.
    developPhotograph (canvas, seed + 70);
    return canvas.toImage();
}

juce::Image makeGoldPlate()
{
    const std::uint32_t seed = 0x901du;
    auto canvas = blankPlate();
    scratchedBlack (canvas, canvas.bounds(), blackPanelColour(), seed);

    Look look;
    look.panelFinish = anodisedFinish();
    look.bezel = linear (14, 14, 15);
    look.bezelFinish = anodisedFinish();
    look.goldRims = true;
    look.recessFloor = linear (26, 26, 28);
    look.screw = goldColour();
    look.screwFinish = goldFinish();
    look.shadowStrength = 0.9f;
    look.panel = blackPanelColour();

    drawFeatures (canvas, look, seed);
    drawGoldTrim (canvas);
    drawScrews (canvas, look, seed + 60);
    dust (canvas, 260, linear (150, 146, 140), seed + 80, keepClearOfDust);
    developPhotograph (canvas, seed + 70);
    return canvas.toImage();
}
}
