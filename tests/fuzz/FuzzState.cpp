// A host's saved state, as bytes from a project file: loaded into a real processor, which must
// keep every parameter finite and in range, process finite audio, and save a state that loads
// again to the same values, with the same reference song or none. The same bytes as a reference's saved line: read strictly, or
// refused.
#include "FuzzCheck.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "mastering/ReferenceFingerprint.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
    struct Session
    {
        Session()
        {
            for (auto* p : { &loaded, &reloaded })
            {
                p->setRateAndBufferSizeDetails (48000.0, 256);
                p->prepareToPlay (48000.0, 256);
            }
            juce::Random random (7);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    noise.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        }

        juce::ScopedJuceInitialiser_GUI juce;
        KelvaneProcessor loaded, reloaded;
        juce::AudioBuffer<float> noise { 2, 256 };
    };

    void checkParameters (KelvaneProcessor& p)
    {
        for (auto* parameter : p.getParameters())
        {
            const float v = parameter->getValue();
            FUZZ_CHECK (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Session session;
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const std::string line (reinterpret_cast<const char*> (data), size);
    if (const auto reference = ReferenceFingerprint::fromText (line))
    {
        FUZZ_CHECK (reference->isWithinBounds());
        FUZZ_CHECK (reference->toText() == line);
    }

    session.loaded.setStateInformation (data, (int) size);
    checkParameters (session.loaded);

    auto audio = session.noise;
    juce::MidiBuffer midi;
    session.loaded.processBlock (audio, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            FUZZ_CHECK (std::isfinite (audio.getSample (c, i)));

    juce::MemoryBlock saved;
    session.loaded.getStateInformation (saved);
    session.reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto& a = session.loaded.getParameters();
    const auto& b = session.reloaded.getParameters();
    for (int i = 0; i < a.size(); ++i)
    {
        if (a[i]->getValue() != b[i]->getValue())
            std::fprintf (stderr, "%s: %.9g loaded, %.9g after saving and loading again\n",
                          a[i]->getName (64).toRawUTF8(), a[i]->getValue(), b[i]->getValue());
        FUZZ_CHECK (a[i]->getValue() == b[i]->getValue());
    }
    FUZZ_CHECK (session.loaded.parameters.state.getProperty (StateProperty::walnut).equals (
        session.reloaded.parameters.state.getProperty (StateProperty::walnut)));

    // A saved reference is taken whole and within bounds, or not at all, and saves as it loaded.
    const auto& reference = session.loaded.getReference();
    FUZZ_CHECK (! reference || reference->isWithinBounds());
    FUZZ_CHECK (reference.has_value() == session.reloaded.getReference().has_value());
    FUZZ_CHECK (! reference || reference->toText() == session.reloaded.getReference()->toText());
    return 0;
}
