# JUCE 7.0.5's LV2 client refuses hosts that offer no features and writes its output events
# into a port the host may leave unconnected. Debian's lilv tools (lv2apply) are such a host:
# they offer no features, run one frame at a time and connect only audio and control ports.
# The client is compiled from the build-tree copy that PatchVst3Wrapper.cmake made, with:
#  - the URID map, options and bounded block length optional: without them the plug-in maps
#    URIs itself and prepares for blocks of up to 8192 samples;
#  - the event ports optional: output events go to scratch memory when nobody listens;
#  - choice parameters' scale points in the parameter's own units;
#  - no empty maintainer links.

set(lv2_client "${patched_root}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
file(READ "${lv2_client}" lv2_text)

# The manifest: the three host features become optional, the event ports optional.
kelvane_patch_text(lv2_text [=[              "\tlv2:optionalFeature\n"
              "\t\tlv2:hardRTCapable ;\n"
              "\tlv2:extensionData\n"
              "\t\tstate:interface ;\n"
              "\tlv2:requiredFeature\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n";]=]
[=[              "\tlv2:optionalFeature\n"
              "\t\tlv2:hardRTCapable ,\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n"
              "\tlv2:extensionData\n"
              "\t\tstate:interface ;\n";]=] "LV2 client")
kelvane_patch_text(lv2_text [=[              "\t\tatom:bufferType atom:Sequence ;\n"
              "\t\tatom:supports\n";

       #if ! JucePlugin_IsSynth && ! JucePlugin_IsMidiEffect]=]
[=[              "\t\tatom:bufferType atom:Sequence ;\n"
              "\t\tlv2:portProperty lv2:connectionOptional ;\n"
              "\t\tatom:supports\n";

       #if ! JucePlugin_IsSynth && ! JucePlugin_IsMidiEffect]=] "LV2 client")
kelvane_patch_text(lv2_text [=[              "\t\tatom:bufferType atom:Sequence ;\n"
              "\t\tatom:supports\n";

       #if ! JucePlugin_IsMidiEffect]=]
[=[              "\t\tatom:bufferType atom:Sequence ;\n"
              "\t\tlv2:portProperty lv2:connectionOptional ;\n"
              "\t\tatom:supports\n";

       #if ! JucePlugin_IsMidiEffect]=] "LV2 client")

# Output events into scratch memory when the host connected no event output.
kelvane_patch_text(lv2_text [=[        forge.setBuffer (reinterpret_cast<char*> (outputData), outputData->atom.size);]=]
[=[        if (outputData == nullptr)
        {
            forge.setBuffer (unheardEvents.data(), unheardEvents.size());
            return;
        }

        forge.setBuffer (reinterpret_cast<char*> (outputData), outputData->atom.size);]=] "LV2 client")
kelvane_patch_text(lv2_text [=[    LV2_Atom_Sequence* outputData = nullptr;]=]
[=[    LV2_Atom_Sequence* outputData = nullptr;
    std::vector<char> unheardEvents = std::vector<char> (1 << 16);]=] "LV2 client")

# Instantiation without the host's URID map, options or bounded block length.
kelvane_patch_text(lv2_text [=[            const auto* mapFeature = findMatchingFeatureData<const LV2_URID_Map*> (features, LV2_URID__map);

            if (mapFeature == nullptr)
            {
                // The host doesn't provide the 'urid map' feature
                jassertfalse;
                return nullptr;
            }

            const auto boundedBlockLength = hasFeature (features, LV2_BUF_SIZE__boundedBlockLength);

            if (! boundedBlockLength)
            {
                // The host doesn't provide the 'bounded block length' feature
                jassertfalse;
                return nullptr;
            }

            const auto* options = findMatchingFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);

            if (options == nullptr)
            {
                // The host doesn't provide the 'options' feature
                jassertfalse;
                return nullptr;
            }

            const lv2_shared::NumericAtomParser parser { *mapFeature };
            const auto blockLengthUrid = mapFeature->map (mapFeature->handle, LV2_BUF_SIZE__maxBlockLength);
            const auto blockSize = parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid));

            if (! blockSize.hasValue())
            {
                // The host doesn't specify a maximum block size
                jassertfalse;
                return nullptr;
            }

            return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };]=]
[=[            static FallbackUridMap fallbackMap;
            const auto* mapFeature = findMatchingFeatureData<const LV2_URID_Map*> (features, LV2_URID__map);

            if (mapFeature == nullptr)
                mapFeature = fallbackMap.feature();

            // Without a bound from the host, blocks of up to this many samples are prepared for;
            // longer ones are still processed (the buffers grow).
            int64_t blockSize = 8192;

            if (hasFeature (features, LV2_BUF_SIZE__boundedBlockLength))
            {
                if (const auto* options = findMatchingFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options))
                {
                    const lv2_shared::NumericAtomParser parser { *mapFeature };
                    const auto blockLengthUrid = mapFeature->map (mapFeature->handle, LV2_BUF_SIZE__maxBlockLength);

                    if (const auto bound = parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid)); bound.hasValue() && *bound > 0)
                        blockSize = *bound;
                }
            }

            return new LV2PluginInstance { sampleRate, blockSize, pathToBundle, *mapFeature };]=] "LV2 client")
kelvane_patch_text(lv2_text [=[class LV2PluginInstance : private AudioProcessorListener
{]=]
[=[// One line of the manifest's maintainer, left out when the project names no such link.
static String maintainerLink (const char* property, const char* scheme, const char* link)
{
    return *link == 0 ? String() : "\t\t" + String (property) + " <" + scheme + link + "> ;\n";
}

// URIDs for hosts that bring no map of their own: one table for every instance in the process.
class FallbackUridMap
{
public:
    const LV2_URID_Map* feature() const noexcept { return &map; }

private:
    static LV2_URID toUrid (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<FallbackUridMap*> (handle);
        const std::lock_guard<std::mutex> hold (self.mutex);
        const auto inserted = self.urids.emplace (uri, (LV2_URID) self.urids.size() + 1);
        return inserted.first->second;
    }

    std::mutex mutex;
    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map map { this, toUrid };
};

class LV2PluginInstance : private AudioProcessorListener
{]=] "LV2 client")

# Scale points in the parameter's own units, as its range is written (the client wrote the
# normalised 0…1 values, so a host labelled a six-way choice over 0…5 "CD" at 0 and nothing
# anywhere else).
kelvane_patch_text(lv2_text [=[                          "\t\trdf:value " << value << " ;\n"]=]
[=[                          "\t\trdf:value " << [&]
                          {
                              if (auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param))
                                  return ranged->convertFrom0to1 (value);
                              return value;
                          }() << " ;\n"]=] "LV2 client")

# The maintainer's homepage and mail box only when the project names them: empty links resolve
# against the manifest's own file, and hosts showed dsp.ttl as the maker's e-mail address.
kelvane_patch_text(lv2_text [=[              "\t\tfoaf:homepage <" JucePlugin_ManufacturerWebsite "> ;\n"
              "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"]=]
[=[              << maintainerLink ("foaf:homepage", "", JucePlugin_ManufacturerWebsite)
              << maintainerLink ("foaf:mbox", "mailto:", JucePlugin_ManufacturerEmail) <<]=] "LV2 client")

file(WRITE "${lv2_client}" "${lv2_text}")

get_target_property(lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(TRANSFORM lv2_sources REPLACE "^.*/juce_audio_plugin_client_LV2\\.cpp$"
     "${patched_root}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${lv2_sources}")
