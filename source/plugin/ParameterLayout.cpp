#include "ParameterLayout.h"
#include "ParameterIds.h"

namespace
{
    constexpr int versionHint = 1;
    constexpr int truePeakVersionHint = 2;   // the version that added the true-peak switch
    constexpr int matchVersionHint = 3;      // the version that added the reference match

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float lo, float hi, float step, float def, int hint = versionHint)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, hint }, name,
                                                            juce::NormalisableRange<float> (lo, hi, step), def);
    }

    std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name, bool def, int hint = versionHint)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, hint }, name, def);
    }
}

juce::StringArray targetModeChoiceNames()
{
    return { "CD", "Instagram", "Radio", "Vinyl", "Club", "Streaming" };
}

juce::AudioProcessorValueTreeState::ParameterLayout createKelvaneParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ParamId::input,  "Input",  -12.0f, 12.0f, 0.1f,  0.0f),
                makeFloat (ParamId::drive,  "Drive",    0.0f, 10.0f, 0.01f, 3.0f),
                makeFloat (ParamId::warmth, "Warmth",   0.0f, 100.0f, 0.1f, 50.0f),
                makeFloat (ParamId::bias,   "Bias",     0.0f, 100.0f, 0.1f, 35.0f),
                makeFloat (ParamId::mix,    "Mix",      0.0f, 100.0f, 0.1f, 100.0f),
                makeFloat (ParamId::output, "Output", -12.0f, 12.0f, 0.1f,  0.0f),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamId::mode, versionHint },
                                                              "Mode", targetModeChoiceNames(), 0),
                makeSwitch (ParamId::kel,     "Kel AI Remaster", false),
                makeSwitch (ParamId::kelauto, "Kel Auto Listen", true),
                makeFloat (ParamId::dehiss, "De-Hiss", 0.0f, 100.0f, 0.1f, 50.0f),
                makeFloat (ParamId::revive, "Revive",  0.0f, 100.0f, 0.1f, 50.0f),
                makeSwitch (ParamId::limiter, "Limiter", true),
                makeSwitch (ParamId::truepeak, "True Peak", false, truePeakVersionHint),
                makeFloat (ParamId::match, "Match", 0.0f, 100.0f, 0.1f, 100.0f, matchVersionHint));

    return layout;
}
