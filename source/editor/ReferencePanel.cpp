/*
 * Runs the reference controls on the faceplate: a lit REFERENCE key, a CLEAR key, a MATCH knob and
 * a text window. A song arrives through the key's file chooser or a drop on the editor, and goes
 * to the processor's loadReference; the panel keeps the last folder used and the open chooser.
 * tick reads the processor's reference, loading flag, problem text and match design, then sets the
 * key's light and tooltip, the enabled states and the window from them. The key and CLEAR handlers
 * call tick at once, so the face changes without waiting for the editor's next tick.
 */
#include "ReferencePanel.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "mastering/MatchOctaves.h"
#include "widgets/FaceLayout.h"

namespace
{
namespace L = Kp::layout;

constexpr juce::uint32 referenceLamp = 0xFFD8E86A;
// The knobCaps entry for MATCH, used both for the knob's radius and light and for its position in
// layOut.
constexpr size_t matchCap = 8;
const char* const idleTooltip = "REFERENCE: master toward a song you choose (or drop one on the faceplate): its loudness, "
                                "balance and width. Press again to forget it.";

juce::Rectangle<int> boundsOf (L::Box b) { return { b.x, b.y, b.w, b.h }; }

// One decimal place: -14.04 becomes "-14.0".
juce::String figure (float value) { return juce::String (value, 1); }
}

ReferencePanel::ReferencePanel (Kp::Look& look, KelvaneProcessor& p)
    : processor (p),
      key (look, "REFERENCE", juce::Colour (referenceLamp)),
      clear (look),
      match (look, p.parameters.getParameter (ParamId::match), "MATCH", L::knobCaps[matchCap].radius, -31.0f, L::knobCaps[matchCap].light),
      window (look)
{
    key.setTooltip (idleTooltip);
    // The key toggles between two actions: with a reference loaded it forgets it, and without one
    // it opens the chooser.
    key.onToggle = [this] {
        if (processor.getReference().has_value())
            processor.forgetReference();
        else
            chooseFile();
        tick();
    };

    clear.setText ("CLEAR");
    clear.crossLegend = true;
    clear.setTooltip ("Forget the reference.");
    clear.onClick = [this] {
        processor.forgetReference();
        tick();
    };
    match.setTooltip ("MATCH: how much of the reference's balance and width the master takes.");
}

void ReferencePanel::addTo (juce::Component& face)
{
    for (juce::Component* c : { (juce::Component*) &key, (juce::Component*) &clear, (juce::Component*) &match, (juce::Component*) &window })
        face.addAndMakeVisible (c);
}

void ReferencePanel::layOut()
{
    key.setBounds (boundsOf (L::referenceKey));
    clear.setBounds (boundsOf (L::referenceClear));
    window.setBounds (boundsOf (L::referenceWindow));
    match.setCentre (L::knobCaps[matchCap].x, L::knobCaps[matchCap].y);
}

void ReferencePanel::chooseFile()
{
    // While a chooser is open, further presses do nothing.
    if (chooser != nullptr)
        return;   // one chooser at a time
    // The chooser opens in the folder of the last song taken, or in the user's music folder until
    // one has been taken.
    const auto start = lastFolder.isDirectory() ? lastFolder : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    chooser = std::make_unique<juce::FileChooser> ("Choose a reference song", start, ReferenceLoader::fileWildcard());
    // Asynchronous: a host's message loop keeps running while it is open.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& done) {
                              // Whatever was chosen is tried, so a file it cannot use is refused with the reason.
                              const auto file = done.getResult();
                              // A cancelled chooser returns an empty File, so nothing is loaded
                              // and lastFolder is kept.
                              if (file != juce::File())
                              {
                                  lastFolder = file.getParentDirectory();
                                  processor.loadReference (file);
                                  tick();
                              }
                              // The chooser is reset on a later message-loop turn because this
                              // callback runs inside it. Resetting here would destroy the object
                              // that is calling it. The SafePointer on key skips the reset if the
                              // panel's key has been deleted by then.
                              juce::MessageManager::callAsync ([this, safe = juce::Component::SafePointer<juce::Component> (&key)] {
                                  if (safe != nullptr)
                                      chooser.reset();
                              });
                          });
}

bool ReferencePanel::canTake (const juce::StringArray& files) const
{
    // The drag is accepted if any one of the files is readable.
    for (const auto& f : files)
        if (ReferenceLoader::isReadable (juce::File (f)))
            return true;
    return false;
}

void ReferencePanel::take (const juce::StringArray& files)
{
    // Only the first readable file is loaded; the rest are ignored.
    for (const auto& f : files)
    {
        const juce::File file (f);
        if (ReferenceLoader::isReadable (file))
        {
            lastFolder = file.getParentDirectory();
            processor.loadReference (file);
            tick();
            return;
        }
    }
}

juce::String ReferencePanel::describe (const ReferenceFingerprint& reference, const std::optional<ReferenceMatcher::Design>& design,
                                       float amount)
{
    // What the match did and where it fell short, in words (the window has room for figures only).
    auto text = "REFERENCE: " + juce::String::fromUTF8 (reference.name.c_str()) + ", " + figure (reference.integratedLufs)
                + " LUFS, its loudness the goal.";
    if (design)
    {
        text << " The song's balance is " << figure (design->summary.beforeDb) << " dB from it (third-octave bands, "
             << "level aside); the match takes it to " << figure (design->summary.afterDb (amount)) << " dB.";
        // The sentence on the limit is added only when some bands were held there.
        if (const auto limited = MatchOctaves::limited (design->curves); ! limited.empty())
            text << " Where it falls short: held at its " << juce::String ((int) MatchCurve::largestDb) << " dB limit at "
                 << juce::String (limited) << ".";
    }
    else
    {
        text << " The match follows once KEL AI has heard the song.";
    }
    return text + " Press again to forget it.";
}

void ReferencePanel::tick()
{
    const auto& reference = processor.getReference();
    key.setLit (reference.has_value());
    // CLEAR also stays enabled when a problem is recorded but no reference is loaded.
    clear.setEnabled (reference.has_value() || processor.getReferenceProblem().isNotEmpty());
    match.setEnabled (reference.has_value());

    // The match's newest design, read once a tick for the key's words and the window's figures.
    const auto design = reference ? processor.getMatchDesign() : std::nullopt;
    // The parameter's raw value is divided by 100 to give the amount afterDb takes: a raw value of
    // 75 gives 0.75.
    const float amount = processor.parameters.getRawParameterValue (ParamId::match)->load() / 100.0f;
    key.setTooltip (reference ? describe (*reference, design, amount) : juce::String (idleTooltip));
    // While a song is loading, the window shows the loading message whether or not an older
    // reference is still held.
    if (processor.isLoadingReference())
    {
        window.show ("READING" + juce::String::charToString ((juce::juce_wchar) 0x2026), "taking its balance", true);
        return;
    }
    if (! reference)
    {
        window.show ("NO REFERENCE", "press the key or drop a song", true);
        return;
    }

    // Before the match design exists, the lower line reads "-14.0 LUFS  listening" for a reference
    // at -14.04 LUFS.
    auto lower = figure (reference->integratedLufs) + " LUFS";
    if (design)
    {
        lower << "  tone " << figure (design->summary.beforeDb) << juce::String::charToString ((juce::juce_wchar) 0x2192)
              << figure (design->summary.afterDb (amount)) << " dB";
    }
    else
    {
        lower << "  listening";
    }
    window.show (juce::String::fromUTF8 (reference->name.c_str()), lower, false);
}
