#pragma once

#include <array>
#include <cstdint>

// Where everything on the faceplate sits, in design pixels of the 1040 x 490 plate. The
// editor places its widgets from this table and the artwork generator paints caps, windows
// and recesses from it (at 3x), so the picture and the widgets cannot drift apart.
// Plain data only: the generator includes it without the widget set.
namespace Kp::layout
{
struct Box { int x, y, w, h; };

struct Cap
{
    float x, y, radius;
    std::uint32_t colour; // ARGB of the printed cap
    bool light;           // light cap: the knob draws a dark pointer on it
};

constexpr int designWidth = 1040;
constexpr int designHeight = 490;
// The plate pictures are drawn at three times the design size.
constexpr int artScale = 3;

constexpr std::uint32_t capWhite  = 0xFFE9E6DF;
constexpr std::uint32_t capRed    = 0xFFC8302A;
constexpr std::uint32_t capOrange = 0xFFE0741E;
constexpr std::uint32_t capYellow = 0xFFE8C232;
constexpr std::uint32_t capBlue   = 0xFF2F5FA8;
constexpr std::uint32_t capBlack  = 0xFF1A1A1C;

// input, drive, warmth, bias, mix, output, de-hiss, revive, match
constexpr std::array<Cap, 9> knobCaps {{
    { 119.0f, 304.0f, 30.0f, capWhite,  true  },
    { 249.0f, 304.0f, 30.0f, capRed,    false },
    { 379.0f, 304.0f, 30.0f, capOrange, false },
    { 509.0f, 304.0f, 30.0f, capYellow, true  },
    { 639.0f, 304.0f, 30.0f, capWhite,  true  },
    { 769.0f, 304.0f, 30.0f, capBlue,   false },
    { 304.0f, 434.0f, 22.0f, capBlack,  false },
    { 404.0f, 434.0f, 22.0f, capBlack,  false },
    { 668.0f, 213.0f, 15.0f, capBlack,  false },
}};

constexpr Box finishButton     { 789, 18, 80, 24 };
constexpr Box modeRow          { 489, 92, 491, 30 };
constexpr int modeKeyCount = 6;
constexpr int modeKeyPitch = 83;
constexpr int modeKeyWidth = 76;
constexpr Box limiterToggle    { 489, 140, 118, 28 };
constexpr Box kelToggle        { 57, 394, 168, 26 };
constexpr Box autoListenToggle { 57, 430, 97, 26 };
constexpr Box relistenButton   { 163, 430, 81, 26 };
constexpr Box vuIn             { 56, 76, 190, 106 };
constexpr Box vuOut            { 262, 76, 190, 106 };
constexpr Box leds             { 630, 144, 350, 13 };
constexpr Box tube             { 880, 234, 62, 92 };
constexpr Box statusLabel      { 471, 452, 509, 28 };
// The loudness meter's glass window, with the TRUE PEAK and COMPARE keys beside it.
constexpr Box loudnessReadout  { 471, 360, 396, 82 };
constexpr Box truePeakToggle   { 885, 372, 95, 26 };
constexpr Box compareKey       { 885, 408, 95, 26 };
// The raised frame round the readout's glass, outside the box.
constexpr int readoutBezel = 6;
// The reference row under the target's: its key and clear mark, MATCH (the last knob cap) and
// a small glass window naming the reference.
constexpr Box referenceKey     { 489, 199, 118, 28 };
constexpr Box referenceClear   { 611, 199, 26, 28 };
constexpr Box referenceWindow  { 700, 196, 150, 34 };
constexpr int referenceBezel = 4;

// Key i of the TARGET row, in face coordinates.
constexpr Box modeKey (int i) { return { modeRow.x + modeKeyPitch * i, modeRow.y, modeKeyWidth, modeRow.h }; }

// The meters draw nothing in this margin inside their bounds; the plate's window fills the rest.
constexpr int vuMargin = 7;

// The LED ladder's cells: 22 LEDs with 3 px gaps across the strip.
constexpr int ledCount = 22;
constexpr float ledGap = 3.0f;

// Screws near the four corners of the plate.
constexpr std::array<Box, 4> screws {{
    { 14, 14, 0, 0 }, { 1026, 14, 0, 0 }, { 14, 476, 0, 0 }, { 1026, 476, 0, 0 },
}};
constexpr float screwRadius = 6.0f;
}
