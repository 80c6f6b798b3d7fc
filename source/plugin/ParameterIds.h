#pragma once

// The parameter ids: the one vocabulary shared by the processor, the editor and the
// saved state. Changing one breaks every saved project.
namespace ParamId
{
    inline constexpr const char* input   = "input";
    inline constexpr const char* drive   = "drive";
    inline constexpr const char* warmth  = "warmth";
    inline constexpr const char* bias    = "bias";
    inline constexpr const char* mix     = "mix";
    inline constexpr const char* output  = "output";
    inline constexpr const char* mode    = "mode";
    inline constexpr const char* kel     = "kel";
    inline constexpr const char* kelauto = "kelauto";
    inline constexpr const char* dehiss  = "dehiss";
    inline constexpr const char* revive  = "revive";
    inline constexpr const char* limiter = "limiter";
    // Added in version 2 of the layout, after the original twelve, so their automation and
    // saved states are untouched.
    inline constexpr const char* truepeak = "truepeak";
    // Version 3: how much of a reference song's balance the master takes.
    inline constexpr const char* match = "match";

    inline constexpr const char* all[] = { input, drive, warmth, bias, mix, output,
                                           mode, kel, kelauto, dehiss, revive, limiter, truepeak, match };
}

// Non-parameter properties of the state tree: true selects the walnut faceplate; the reference
// song's fingerprint as its one line of text.
namespace StateProperty
{
    inline constexpr const char* walnut = "walnut";
    inline constexpr const char* reference = "reference";
}
