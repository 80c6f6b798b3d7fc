#pragma once

#include "Canvas.h"
#include "Relief.h"

#include <widgets/FaceLayout.h>

// The features of the plate, each painted at its place in the shared layout (design pixels,
// drawn at artScale). They differ between the two finishes only in materials.
namespace art
{
struct Look
{
    Finish panelFinish;   // how the edges cut into the plate answer the light
    Rgb bezel;            // raised frames around the meters and the tube
    Finish bezelFinish;
    bool goldRims;        // gold outer edge on the frames, gold lips round the recesses
    Rgb recessFloor;      // inside keys and the LED channel
    Rgb screw;
    Finish screwFinish;
    float shadowStrength; // how much a cast shadow takes from the panel
    Rgb panel;            // the plate's colour, as glossy parts mirror it
};

constexpr float artScale = (float) Kp::layout::artScale;

// A layout box in canvas pixels.
juce::Rectangle<float> toCanvas (Kp::layout::Box box);

void drawCapShadow (Canvas& canvas, const Kp::layout::Cap& cap, float strength);
void drawCap (Canvas& canvas, const Kp::layout::Cap& cap, Rgb panel);

void drawScrew (Canvas& canvas, Kp::layout::Box centre, float slotAngle, const Look& look);

void drawMeterWindow (Canvas& canvas, Kp::layout::Box bounds, const Look& look, std::uint32_t seed);
void drawKeyRecess (Canvas& canvas, Kp::layout::Box key, const Look& look);
// The loudness readout's smoked glass in a raised frame.
// Smoked glass in a raised frame bezelWidth design pixels wide, outside the box.
void drawReadoutGlass (Canvas& canvas, Kp::layout::Box bounds, int bezelWidth, const Look& look, std::uint32_t seed);
void drawLedStrip (Canvas& canvas, const Look& look);
void drawTubeFrame (Canvas& canvas, const Look& look);

// The wooden side cheeks of the walnut finish, each with a brushed badge for the side text.
void drawWalnutCheeks (Canvas& canvas, std::uint32_t seed);
// The gold border and side rails of the black finish.
void drawGoldTrim (Canvas& canvas);
// The light of the photograph: a gentle fall-off down the plate, a faint vignette and a
// touch of sensor noise that also hides banding.
void developPhotograph (Canvas& canvas, std::uint32_t seed);

// Soft shadow of a shape standing off the panel, falling down and right.
void castShadow (Canvas& canvas, const juce::Path& shape, float offset, float softness, float strength);
// Shadow thrown inside a recess by its upper and left walls.
void innerShadow (Canvas& canvas, const juce::Path& opening, float offset, float softness, float strength);
}
