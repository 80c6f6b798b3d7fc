/*
 * Serialises the parameter state to a binary XML block and restores it, cleaning each stored value
 * before the parameters receive it. write copies the state tree and wraps its XML. read unwraps
 * the block, rebuilds the tree, passes it through sanitise, then replaces the state. sanitise
 * rewrites the value of each child whose id names a ranged parameter and that carries a value, so
 * it is finite and in range.
 */
#include "SavedState.h"

#include <cmath>

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // Accepts only plain decimal numbers; "nan", "inf" and words are refused.
    bool parseFiniteNumber (const juce::var& v, double& out)
    {
        // Numeric and bool vars convert directly, but a double var can still hold NaN or infinity,
        // so finiteness is checked here too.
        if (v.isDouble() || v.isInt() || v.isInt64() || v.isBool())
        {
            out = (double) v;
            return std::isfinite (out);
        }

        // Trimming first lets padded text such as " 0.5 " through; empty or whitespace-only text
        // is refused.
        const auto text = v.toString().trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return false;

        out = text.getDoubleValue();
        return std::isfinite (out);
    }
}

namespace SavedState
{
    void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
    {
        const auto state = parameters.copyState();
        // When createXml yields null, destination is left as it was.
        if (const auto xml = state.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }

    void sanitise (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto child : tree)
        {
            // Children whose id matches no parameter, or a parameter that is not ranged, are left
            // untouched.
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (
                parameters.getParameter (child.getProperty (idProperty).toString()));

            if (parameter == nullptr || ! child.hasProperty (valueProperty))
                continue;

            double value = 0.0;
            // An unreadable value falls back to the parameter's current setting, converted from
            // 0…1 to real units, so a bad entry keeps the present value instead of becoming 0.
            if (! parseFiniteNumber (child.getProperty (valueProperty), value))
                value = parameter->convertFrom0to1 (parameter->getValue());

            const auto& range = parameter->getNormalisableRange();
            // Clamps in real units. For example, with range 0…10 a stored 12 becomes 10.
            child.setProperty (valueProperty, juce::jlimit ((double) range.start, (double) range.end, value), nullptr);
        }
    }

    void read (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
    {
        // Any failure below returns before replaceState, so the current parameters stay as they
        // are.
        if (data == nullptr || sizeInBytes <= 0)
            return;

        const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
        if (xml == nullptr)
            return;

        auto tree = juce::ValueTree::fromXml (*xml);
        if (! tree.isValid())
            return;

        sanitise (tree, parameters);
        parameters.replaceState (tree);
    }
}
