// kelvane-snapshot: a PNG of the Kelvane editor, drawn without a display from the real
// processor and editor.
#include "EditorSnapshot.h"
#include "SnapshotOptions.h"
#include "SnapshotPlayback.h"
#include "SnapshotUpdates.h"
#include "editor/KelvaneEditor.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "render/ParameterSettings.h"

#include <iostream>

namespace
{
// Exit codes: 2 for anything wrong with the arguments or inputs, including a feed with nothing on
// offer; 1 when drawing or writing the picture fails; 0 on success.
constexpr int badInput = 2, failed = 1;

// A feed fetched from this machine arrives within moments; a cached one is there at once.
bool waitForOffer (qvupdate::UpdatePill& pill)
{
    // Polls the message loop every 20 ms for at most ten seconds, then reports whether the pill
    // showed.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! pill.isVisible() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return pill.isVisible();
}

int fail (int code, const juce::String& message)
{
    std::cerr << "kelvane-snapshot: " << message << '\n';
    return code;
}
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = SnapshotOptions::parse (args, error);
    if (! options)
    {
        std::cerr << "kelvane-snapshot: " << error << '\n' << SnapshotOptions::usage();
        return badInput;
    }
    if (options->help)
    {
        std::cout << SnapshotOptions::usage();
        return 0;
    }

    // Declared before the GUI initialiser and the processor, so it is destroyed after them and its
    // folder outlives both.
    SnapshotUpdates updates;
    if (options->feed.isNotEmpty())
        if (const auto problem = updates.useFeed (options->feed); problem.isNotEmpty())
            return fail (badInput, problem);

    juce::ScopedJuceInitialiser_GUI gui;
    KelvaneProcessor processor;
    // Settings go in the order given; the first one rejected ends the run with code 2.
    for (const auto& [id, value] : options->settings)
        if (const auto problem = applyParameterSetting (processor, id, value); problem.isNotEmpty())
            return fail (badInput, problem);

    if (options->reference != juce::File())
    {
        processor.loadReference (options->reference);
        // Waits on the message loop, with no time limit, until the load finishes.
        while (processor.isLoadingReference())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (processor.getReferenceProblem().isNotEmpty())
            return fail (badInput, processor.getReferenceProblem());
    }

    // Without a finish on the command line, the walnut property is left as the processor set it.
    if (options->finishGiven)
        processor.parameters.state.setProperty (StateProperty::walnut, options->walnut, nullptr);

    std::optional<Playback> playback;
    // Set before any audio runs, so the whole playback is processed with COMPARE as asked.
    processor.setComparing (options->compare);
    if (options->play.isNotEmpty())
    {
        playback = Playback::open (options->play, options->at, error);
        if (! playback)
            return fail (badInput, error);
        // The meters settle within a fraction of a second; a second of real time shows them
        // as a user would see them at that moment.
        playUpToSettling (*playback, processor, 1.0);
    }

    juce::String noticeProblem;
    std::vector<Kp::LoudnessReadout::Line> meterLines;
    // The callback runs while the editor is open; it copies the readout's lines and any problem
    // into the captured locals, so they are still there after the editor is gone.
    const auto image = renderEditor (processor, options->scale, [&] {
        auto* editor = dynamic_cast<KelvaneEditor*> (processor.getActiveEditor());
        if (playback)
        {
            playInRealTime (*playback, processor);
            // The readout shows a change at most ten times a second: let it show the last one.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (
                (int) (2.5 * Kp::LoudnessReadout::minimumRepaintIntervalMs));
        }
        // Read after playback and the final repaint, so the figures are those at the stop.
        meterLines = editor->getLoudnessReadout().lines();
        if (options->feed.isNotEmpty())
        {
            if (! waitForOffer (editor->getUpdatePill()))
                noticeProblem = "the feed offers no version above " JucePlugin_VersionString " for this platform";
            else if (options->openUpdateCard)
                editor->getUpdatePill().openDetails();
        }
    });
    // Checked before the image, so a feed without an offer fails with code 2 and no PNG is
    // written.
    if (noticeProblem.isNotEmpty())
        return fail (badInput, noticeProblem);
    if (! image.isValid())
        return fail (failed, "the editor could not be drawn");

    if (const auto problem = writePngAtomically (image, options->output); problem.isNotEmpty())
        return fail (failed, problem);

    std::cout << "Wrote " << options->output.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")\n";
    // Each meter line goes on its own line after the Wrote message, as name, value and unit.
    if (options->printMeters)
        for (const auto& line : meterLines)
            std::cout << line.name << ' ' << line.value << ' ' << line.unit << '\n';
    return 0;
}
