#include "ReferenceLoader.h"
#include "mastering/ReferenceAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    juce::AudioFormatManager& formats()
    {
        // Registered once; the manager is only read afterwards, from any thread.
        static const std::unique_ptr<juce::AudioFormatManager> manager = [] {
            auto m = std::make_unique<juce::AudioFormatManager>();
            m->registerBasicFormats();
            return m;
        }();
        return *manager;
    }
}

juce::String ReferenceLoader::fileWildcard()
{
    return formats().getWildcardForAllFormats();
}

bool ReferenceLoader::isReadable (const juce::File& file)
{
    return file.existsAsFile() && formats().findFormatForFileExtension (file.getFileExtension()) != nullptr;
}

ReferenceLoader::Outcome ReferenceLoader::load (const juce::File& file, int songChannels)
{
    const auto name = file.getFileName();
    auto fail = [&] (const juce::String& why) { return Outcome { std::nullopt, name + ": " + why }; };

    if (! file.existsAsFile())
        return fail ("the file is not there.");
    const std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    if (reader == nullptr)
        return fail ("not an audio file Kelvane reads (" + fileWildcard() + ").");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0 || reader->lengthInSamples <= 0)
        return fail ("the file's sample rate or length cannot be read.");
    if ((double) reader->lengthInSamples > longestMinutes * 60.0 * reader->sampleRate)
        return fail ("longer than " + juce::String ((int) longestMinutes) + " minutes; choose a song.");

    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)   // refused before any audio is read, with the analysis's reason
        return fail (juce::String (ReferenceAnalysis::analyse (nullptr, channels, 0, reader->sampleRate, {}).problem));
    if (const auto problem = ReferenceAnalysis::pairingProblem (channels, songChannels); ! problem.empty())
        return fail (juce::String (problem));

    juce::AudioBuffer<float> audio (channels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, channels == 2))
        return fail ("the file could not be read to its end.");

    const auto outcome = ReferenceAnalysis::analyse (audio.getArrayOfReadPointers(), channels, audio.getNumSamples(),
                                                     reader->sampleRate, name.toStdString());
    if (! outcome.fingerprint)
        return fail (juce::String (outcome.problem));
    return { outcome.fingerprint, {} };
}
