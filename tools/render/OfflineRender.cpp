#include "OfflineRender.h"

#include <future>

namespace
{
    // Metering and writing the file (dither, encoding) together cost about as much as the
    // processing itself, so they run on a second thread: while one chunk is measured and
    // written the next is processed. Chunks go in order. Loudness and range come from
    // libebur128; true peaks from the chain's own 4x meter, which reads within 0.1 dB of
    // libebur128's (the tests hold it to that) at a fifth of the cost of its resampler.
    class MeteringPipeline
    {
    public:
        MeteringPipeline (int channels, double rate, int chunkSamples, AudioSink& sinkForOutput, RenderTrace* traceForSpectra)
            : inputMeter (channels, rate, LoudnessMeter::TruePeakBy::chainMeter),
              outputMeter (std::make_shared<LoudnessMeter> (channels, rate, LoudnessMeter::TruePeakBy::chainMeter)),
              sink (sinkForOutput), trace (traceForSpectra), chunk (chunkSamples)
        {
            for (auto* b : { &collectingIn, &collectingOut, &measuringIn, &measuringOut })
                b->setSize (channels, chunkSamples);
        }

        ~MeteringPipeline() { wait(); }

        void addInput (const float* const* data, int n)  { append (collectingIn, inCount, data, n); }
        void addOutput (const float* const* data, int n) { append (collectingOut, outCount, data, n); }

        // Hands the collected chunk to the metering thread once it is full (or when forced).
        void flush (bool force)
        {
            if (! force && inCount < chunk && outCount < chunk)
                return;
            wait();
            std::swap (collectingIn, measuringIn);
            std::swap (collectingOut, measuringOut);
            const int inN = inCount, outN = outCount;
            inCount = outCount = 0;
            running = std::async (std::launch::async, [this, inN, outN] {
                if (inN > 0)
                    inputMeter.add (measuringIn.getArrayOfReadPointers(), inN);
                if (outN > 0)
                {
                    const auto* out = measuringOut.getArrayOfReadPointers();
                    const int channels = measuringOut.getNumChannels();
                    outputMeter->add (out, outN);
                    if (trace != nullptr)
                        trace->addOutputAudio (out, channels, outN);
                    if (! writeFailed && ! sink.write (out, channels, outN))
                        writeFailed = true;
                }
            });
        }

        void wait()
        {
            if (running.valid())
                running.get();
        }

        LoudnessMeter inputMeter;
        std::shared_ptr<LoudnessMeter> outputMeter;
        AudioSink& sink;
        RenderTrace* trace;         // its output spectrum is fed here; the main thread feeds the rest
        bool writeFailed = false;   // read after wait()

    private:
        void append (juce::AudioBuffer<float>& into, int& count, const float* const* data, int n)
        {
            if (count + n > into.getNumSamples())
                into.setSize (into.getNumChannels(), count + n, true);
            for (int c = 0; c < into.getNumChannels(); ++c)
                into.copyFrom (c, count, data[c], n);
            count += n;
        }

        int chunk, inCount = 0, outCount = 0;
        juce::AudioBuffer<float> collectingIn, collectingOut, measuringIn, measuringOut;
        std::future<void> running;
    };
}

namespace
{
    // As a host prepares the plug-in for a file's layout and rate.
    void prepareFor (RenderSource& source, KelvaneProcessor& processor, int blockSize)
    {
        const auto set = source.channels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (source.sampleRate(), blockSize);
        processor.prepareToPlay (source.sampleRate(), blockSize);
    }
}

namespace
{
    // Per block, the output's energy and the limiter's gain reduction; afterwards, the
    // reduction over the loudest three seconds.
    class LimitingLog
    {
    public:
        void add (const juce::AudioBuffer<float>& block, float reductionDb)
        {
            double energy = 0.0;
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    energy += (double) block.getSample (c, i) * block.getSample (c, i);
            blocks.push_back ({ energy, -reductionDb, block.getNumSamples() });
        }

        double loudestSection (double sampleRate) const
        {
            const int window = (int) (3.0 * sampleRate);
            double bestEnergy = -1.0, bestReduction = 0.0, energy = 0.0, weighted = 0.0;
            int samples = 0;
            size_t first = 0;
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                energy += blocks[i].energy;
                weighted += blocks[i].reductionDb * blocks[i].samples;
                samples += blocks[i].samples;
                while (samples - blocks[first].samples >= window)
                {
                    energy -= blocks[first].energy;
                    weighted -= blocks[first].reductionDb * blocks[first].samples;
                    samples -= blocks[first].samples;
                    ++first;
                }
                if (energy > bestEnergy)
                {
                    bestEnergy = energy;
                    bestReduction = weighted / std::max (1, samples);
                }
            }
            return std::max (0.0, bestReduction);
        }

    private:
        struct Block { double energy; double reductionDb; int samples; };
        std::vector<Block> blocks;
    };
}

PluginMeterReadings PluginMeterReadings::of (const ProcessorTelemetry& t)
{
    return { t.integratedLufs.load(), t.rangeLu.load(), { t.truePeakLeftDb.load(), t.truePeakRightDb.load() },
             t.originalIntegratedLufs.load(), t.meterChannels.load(), t.compareMatchDb.load() };
}

void listenThrough (RenderSource& source, KelvaneProcessor& processor, int blockSize,
                    const std::function<void (double)>& progress, RenderTrace* trace)
{
    prepareFor (source, processor, blockSize);
    juce::AudioBuffer<float> block (source.channels(), blockSize);
    juce::MidiBuffer midi;
    const juce::int64 total = source.length();
    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, total - position);
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), block.getNumChannels(), 0, n);
        source.read (part, position, n);
        processor.processBlock (part, midi);
        if (trace != nullptr)
            trace->listening (processor.telemetry, (double) (position + n) / source.sampleRate());
        if (progress)
            progress ((double) (position + n) / (double) juce::jmax ((juce::int64) 1, total));
    }
}

RenderResult renderOffline (RenderSource& source, KelvaneProcessor& processor, AudioSink& writer,
                            int blockSize, const std::function<void (double)>& progress,
                            AudioSink* comparisonWriter, RenderTrace* trace)
{
    const int channels = source.channels();
    const double rate = source.sampleRate();
    const juce::int64 total = source.length();
    prepareFor (source, processor, blockSize);

    RenderResult result;
    result.latencySamples = processor.getLatencySamples();
    MeteringPipeline meters (channels, rate, 1 << 15, writer, trace);
    LimitingLog limiting;

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::AudioBuffer<float> comparison (channels, comparisonWriter != nullptr ? blockSize : 0);
    processor.setOfflineComparison (comparisonWriter != nullptr ? &comparison : nullptr);
    juce::MidiBuffer midi;
    juce::int64 position = 0, written = 0;
    const auto latency = (juce::int64) result.latencySamples;

    while (written < total && ! result.writeFailed)
    {
        block.clear();
        const int fromSource = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, total - position);
        if (fromSource > 0)
        {
            source.read (block, position, fromSource);
            meters.addInput (block.getArrayOfReadPointers(), fromSource);
            if (trace != nullptr)
                trace->addInputAudio (block.getArrayOfReadPointers(), channels, fromSource);
        }

        processor.processBlock (block, midi);
        limiting.add (block, processor.telemetry.limiterGainReductionDb.load());
        result.deepestGlueReductionDb = juce::jmin (result.deepestGlueReductionDb,
                                                    processor.telemetry.glueGainReductionDb.load());

        // Output sample k of this block belongs to input sample position + k - latency.
        const int skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, latency - position);
        const int usable = (int) juce::jmin ((juce::int64) (blockSize - skip), total - written);
        if (usable > 0)
        {
            const float* pointers[2] = { block.getReadPointer (0) + skip, block.getReadPointer (channels - 1) + skip };
            meters.addOutput (pointers, usable);   // measured, written and analysed on the second thread
            if (comparisonWriter != nullptr)
            {
                const float* original[2] = { comparison.getReadPointer (0) + skip, comparison.getReadPointer (channels - 1) + skip };
                result.writeFailed = result.writeFailed || ! comparisonWriter->write (original, channels, usable);
            }
            written += usable;
        }

        if (trace != nullptr)
        {
            trace->afterBlock (processor.telemetry, (double) written / rate);
            trace->listening (processor.telemetry, (double) written / rate);
        }
        meters.flush (false);
        position += blockSize;
        if (progress)
            progress ((double) written / (double) juce::jmax ((juce::int64) 1, total));
    }

    processor.setOfflineComparison (nullptr);
    meters.flush (true);
    meters.wait();
    result.writeFailed = result.writeFailed || meters.writeFailed;
    result.input = meters.inputMeter.result();
    result.output = meters.outputMeter->result();
    result.pluginMeters = PluginMeterReadings::of (processor.telemetry);
    result.outputMeter = meters.outputMeter;
    result.loudestSectionLimitingDb = limiting.loudestSection (rate);
    return result;
}
