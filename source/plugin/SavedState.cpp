#include "SavedState.h"
#include "ParameterIds.h"
#include "mastering/ReferenceFingerprint.h"
#include "text/DecimalNumber.h"
#include "text/Utf8.h"

#include <cmath>
#include <string_view>

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // Accepts only plain decimal numbers; "nan", "inf" and words are refused.
    bool parseFiniteNumber (const juce::var& v, double& out)
    {
        if (v.isDouble() || v.isInt() || v.isInt64() || v.isBool())
        {
            out = (double) v;
            return std::isfinite (out);
        }

        const auto number = DecimalNumber::parse (v.toString().toStdString());
        out = number.value_or (0.0);
        return number.has_value();
    }

    // An XML element may repeat an attribute. JUCE's tree then holds the name twice: lookups
    // see the first, but a saved state keeps the last, so a project would reopen differently
    // from how it was loaded. Only the first of each name is kept, in the whole tree.
    void keepFirstOfEachProperty (juce::ValueTree tree)
    {
        juce::NamedValueSet firsts;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (! firsts.contains (name))
                firsts.set (name, tree.getProperty (name));
        }
        if (firsts.size() != tree.getNumProperties())
        {
            tree.removeAllProperties (nullptr);
            for (const auto& property : firsts)
                tree.setProperty (property.name, property.value, nullptr);
        }

        for (auto child : tree)
            keepFirstOfEachProperty (child);
    }

    // JUCE's XML parser steps through UTF-8 by lead bytes alone and reads past the end of
    // malformed text, and it writes back names it could not read the same way again, so a
    // block that is not well-formed UTF-8 is refused whole before it is parsed. The block is
    // "VC2!", the text's length, the text and a zero byte.
    std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 blockMagic = 0x21324356;   // "VC2!"
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != blockMagic)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (textLength <= 0 || ! Utf8::isWellFormed (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, textLength)))
            return {};

        // JUCE's parser loops for ever on a comment or processing instruction followed by text
        // inside an element (it rewinds to before the markup it skipped, found by fuzzing). This
        // plug-in never writes either beyond the XML declaration, so a block holding one is
        // refused whole.
        const std::string_view text (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, textLength));
        const auto declaration = text.find ("<?xml");
        const auto firstTag = text.find ('<');
        const auto declarationEnd = declaration == firstTag && declaration != std::string_view::npos ? text.find ("?>") : 0;
        if (text.find ("<!") != std::string_view::npos
            || text.find ("<?", declarationEnd == std::string_view::npos ? text.size() : declarationEnd) != std::string_view::npos)
            return {};

        return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    }

    juce::ValueTree understood (const juce::ValueTree& parsed, juce::AudioProcessorValueTreeState& parameters)
    {
        // Only what this reader understands is taken: the finish on the root, and a PARAM
        // element with an id and a value for each known parameter (the first, should one be
        // repeated). Anything else, elements, attributes or text, is left out here, so what is
        // loaded is exactly what is saved again and loads the same.
        juce::ValueTree tree (parameters.state.getType());
        if (parsed.hasProperty (StateProperty::walnut))
            tree.setProperty (StateProperty::walnut, parsed.getProperty (StateProperty::walnut), nullptr);
        if (parsed.hasProperty (StateProperty::reference))
        {
            const auto line = parsed.getProperty (StateProperty::reference).toString().toStdString();
            if (ReferenceFingerprint::fromText (line))
                tree.setProperty (StateProperty::reference, juce::String (line), nullptr);
        }

        for (const auto& child : parsed)
        {
            if (! child.hasType ("PARAM") || ! child.hasProperty (idProperty) || ! child.hasProperty (valueProperty))
                continue;
            const auto id = child.getProperty (idProperty).toString();
            if (parameters.getParameter (id) == nullptr || tree.getChildWithProperty (idProperty, id).isValid())
                continue;
            juce::ValueTree param ("PARAM");
            param.setProperty (idProperty, id, nullptr);
            param.setProperty (valueProperty, child.getProperty (valueProperty), nullptr);
            tree.appendChild (param, nullptr);
        }
        return tree;
    }
}

namespace SavedState
{
    void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
    {
        const auto state = parameters.copyState();
        if (const auto xml = state.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }

    void sanitise (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
    {
        keepFirstOfEachProperty (tree);
        for (auto child : tree)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (
                parameters.getParameter (child.getProperty (idProperty).toString()));

            if (parameter == nullptr || ! child.hasProperty (valueProperty))
                continue;

            double value = 0.0;
            if (! parseFiniteNumber (child.getProperty (valueProperty), value))
                value = parameter->convertFrom0to1 (parameter->getValue());

            const auto& range = parameter->getNormalisableRange();
            child.setProperty (valueProperty, juce::jlimit ((double) range.start, (double) range.end, value), nullptr);
        }
    }

    Outcome read (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
    {
        const auto xml = parseStateBlock (data, sizeInBytes);
        if (xml == nullptr)
            return {};

        const auto parsed = juce::ValueTree::fromXml (*xml);
        if (! parsed.isValid() || parsed.getType() != parameters.state.getType())
            return {};

        auto tree = understood (parsed, parameters);
        sanitise (tree, parameters);

        // States saved before the true-peak switch existed reopen with it off, as they sounded.
        if (! tree.getChildWithProperty (idProperty, ParamId::truepeak).isValid())
        {
            juce::ValueTree truePeak ("PARAM");
            truePeak.setProperty (idProperty, ParamId::truepeak, nullptr);
            truePeak.setProperty (valueProperty, 0.0, nullptr);
            tree.appendChild (truePeak, nullptr);
        }

        parameters.replaceState (tree);
        return { true, parsed.hasProperty (StateProperty::reference) && ! tree.hasProperty (StateProperty::reference) };
    }

}
