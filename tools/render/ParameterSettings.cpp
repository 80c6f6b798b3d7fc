#include "ParameterSettings.h"
#include "text/DecimalNumber.h"

namespace
{
    bool parseNumber (const juce::String& text, double& out)
    {
        const auto number = DecimalNumber::parse (text.toStdString());
        out = number.value_or (0.0);
        return number.has_value();
    }

    juce::String knownIds (KelvaneProcessor& processor)
    {
        juce::StringArray ids;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                ids.add (ranged->getParameterID());
        return ids.joinIntoString (", ");
    }
}

juce::String applyParameterSetting (KelvaneProcessor& processor, const juce::String& id, const juce::String& value)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return "unknown parameter '" + id + "' (known: " + knownIds (processor) + ")";

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        int index = choice->choices.indexOf (value.trim(), true);
        double number = 0.0;
        if (index < 0 && parseNumber (value, number) && number == std::floor (number) && number >= 0 && number < choice->choices.size())
            index = (int) number;
        if (index < 0)
            return id + ": '" + value + "' is not one of " + choice->choices.joinIntoString (", ");
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) index));
        return {};
    }

    if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
    {
        const auto v = value.trim().toLowerCase();
        if (v == "on" || v == "true" || v == "1")
            toggle->setValueNotifyingHost (1.0f);
        else if (v == "off" || v == "false" || v == "0")
            toggle->setValueNotifyingHost (0.0f);
        else
            return id + ": '" + value + "' is not on or off";
        return {};
    }

    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    const auto& range = ranged->getNormalisableRange();
    double number = 0.0;
    if (! parseNumber (value, number) || number < range.start || number > range.end)
        return id + ": '" + value + "' is outside its range " + juce::String (range.start) + " to " + juce::String (range.end);

    ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) number));
    return {};
}
