/*
 * Feeds audio, either the generated demo programme or a file from disk, through the processor so
 * its meters hold real values when the editor is drawn. Playback::open checks the source and turns
 * the stop time into a sample count. playUpToSettling sets the bus layout and rate, resets the
 * position and runs the bulk as fast as it can. playInRealTime then plays the rest paced to the
 * clock. Both players share the position in `played`, so they must be called in that order after
 * open.
 */
#include "SnapshotPlayback.h"
#include "render/DemoProgramme.h"

namespace
{
constexpr int blockSize = 512;
constexpr double demoRate = 48000.0;

struct OwnedReaderSource : ReaderSource
{
    // Bases are built before members, so the base receives the reader while `r` still holds it;
    // `owned` then keeps the reader alive for as long as the source.
    explicit OwnedReaderSource (std::unique_ptr<juce::AudioFormatReader> r) : ReaderSource (*r), owned (std::move (r)) {}
    std::unique_ptr<juce::AudioFormatReader> owned;
};

struct DemoSource : BufferSource
{
    DemoSource() : BufferSource (song, demoRate) {}
    juce::AudioBuffer<float> song = makeDemoProgramme (demoRate);
};

// Reads at `played`, processes in place and advances, so a second call continues where the first
// stopped; with `played` already at `until` it does nothing. Example: `until` 1200 from 0 gives
// blocks of 512, 512 and 176.
void processBlocks (Playback& playback, KelvaneProcessor& processor, juce::int64 until,
                    const std::function<void (juce::int64)>& afterBlock)
{
    auto& source = *playback.source;
    juce::AudioBuffer<float> block (source.channels(), blockSize);
    juce::MidiBuffer midi;
    while (playback.played < until)
    {
        const int n = (int) std::min<juce::int64> (blockSize, until - playback.played);
        block.setSize (source.channels(), n, false, false, true);
        source.read (block, playback.played, n);
        processor.processBlock (block, midi);
        playback.played += n;
        if (afterBlock)
            afterBlock (playback.played);
    }
}
}

std::optional<Playback> Playback::open (const juce::String& what, double atSeconds, juce::String& error)
{
    Playback playback;
    if (what == "demo")
    {
        playback.source = std::make_unique<DemoSource>();
    }
    else
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (what);
        if (! file.existsAsFile())
        {
            error = "no such audio file: " + file.getFullPathName();
            return std::nullopt;
        }
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
        {
            error = "not a WAV, AIFF or FLAC file it can read: " + file.getFullPathName();
            return std::nullopt;
        }
        if (reader->numChannels < 1 || reader->numChannels > 2 || reader->lengthInSamples <= 0 || reader->sampleRate < 8000.0)
        {
            error = "the audio must be mono or stereo, with samples, at 8 kHz or more: " + file.getFullPathName();
            return std::nullopt;
        }
        playback.source = std::make_unique<OwnedReaderSource> (std::move (reader));
    }

    const auto length = playback.source->length();
    const double seconds = (double) length / playback.source->sampleRate();
    if (atSeconds > seconds)
    {
        error = "--at " + juce::String (atSeconds) + " is past the end of the audio (" + juce::String (seconds, 2) + " s)";
        return std::nullopt;
    }
    // At 48 kHz, --at 2.5 stops at 120000 samples; a negative time stops at the source's full
    // length.
    playback.stopAt = atSeconds < 0.0 ? length : (juce::int64) std::llround (atSeconds * playback.source->sampleRate());
    return playback;
}

void playUpToSettling (Playback& playback, KelvaneProcessor& processor, double settleSeconds)
{
    auto& source = *playback.source;
    const auto set = source.channels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout matches the source's channel count because processBlocks hands the processor
    // buffers of exactly that many channels.
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (source.sampleRate(), blockSize);
    processor.prepareToPlay (source.sampleRate(), blockSize);

    playback.played = 0;
    // A stop at 480000 samples with one second of settling at 48 kHz plays to 432000 here; a stop
    // shorter than the settle plays nothing, leaving it all to playInRealTime.
    const auto settle = (juce::int64) std::llround (settleSeconds * source.sampleRate());
    processBlocks (playback, processor, std::max<juce::int64> (0, playback.stopAt - settle), {});
}

void playInRealTime (Playback& playback, KelvaneProcessor& processor)
{
    const double rate = playback.source->sampleRate();
    const auto startSample = playback.played;
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    processBlocks (playback, processor, playback.stopAt, [&] (juce::int64 at) {
        // The due time counts from the start of this call, so a block ending 512 samples in at 48
        // kHz is due about 10.7 ms later; when processing runs behind, the wait is zero and only
        // pending messages are handled.
        const double due = startTime + 1000.0 * (double) (at - startSample) / rate;
        const int wait = (int) (due - juce::Time::getMillisecondCounterHiRes());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (std::max (0, wait));
    });
}
