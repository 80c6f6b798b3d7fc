/*
 * Builds and drives the plug-in's faceplate. The constructor binds each control to a processor
 * parameter by id and puts it on a face component that fills the rack. resized places every
 * control at a fixed box from the layout, in the design size set at the end of the constructor.
 * tick reads the processor's telemetry atomics with relaxed ordering and passes them to the
 * meters, tube, LEDs, control enablement, status text and loudness readout. The faceplate finish
 * is kept as a property of the parameters' state tree, and comparing is switched off when the
 * editor is destroyed.
 */
#include "KelvaneEditor.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "mastering/TargetMode.h"
#include "mastering/TrimForecast.h"
#include "widgets/FaceLayout.h"

#include <BinaryData.h>

namespace
{
namespace L = Kp::layout;

// amberLamp lights both the mode row and the KEL AI toggle; the limiter, true-peak and auto-listen
// colours also become those toggles' idle colours in the constructor.
constexpr juce::uint32 amberLamp = 0xFFF6A43A;
constexpr juce::uint32 limiterLamp = 0xFFFF6B78;
constexpr juce::uint32 autoListenLamp = 0xFF43D8A4;
constexpr juce::uint32 truePeakLamp = 0xFF7CC8F2;
constexpr juce::uint32 compareLamp = 0xFFF4EEDC;

// One upper-cased legend per targetModeTable entry, in table order, so a segment index of the mode
// row is also an index into the table, as loudnessFigures relies on.
juce::StringArray targetLegends()
{
    juce::StringArray legends;
    for (const auto& mode : targetModeTable)
        legends.add (juce::String (mode.name).toUpperCase());
    return legends;
}

juce::Rectangle<int> boundsOf (L::Box b) { return { b.x, b.y, b.w, b.h }; }

// The update notice's look, built fresh for the pill the constructor creates.
qvupdate::UpdatePill::Style noticeStyle()
{
    qvupdate::UpdatePill::Style style;
    style.pillColour = juce::Colour (0xFFFF6A1A);
    style.pillTextColour = juce::Colour (0xFFFFFFFF);
    style.cardColour = juce::Colour (0xFF1C1D1F);
    style.textColour = juce::Colour (0xFFE8DFC8);
    style.mutedColour = juce::Colour (0xFF9A9282);
    style.accentColour = juce::Colour (0xFFFF6A1A);
    style.font = Kp::makeFont (Kp::plate, 11.0f, 0.0f);
    style.cornerRadius = 3.0f;
    style.label = "UPDATE";
    return style;
}

// The notice sits with its right edge 10 px left of the FINISH key.
constexpr int noticeRight = 779;
}

// Knobs take their cap light from L::knobCaps by position, the same order resized uses to centre
// them, so the two lists must stay aligned.
KelvaneEditor::KelvaneEditor (KelvaneProcessor& p)
    : KxEditorBase (p),
      processor (p),
      driveParameter (p.parameters.getParameter (ParamId::drive)),
      modeRow (look, p.parameters.getParameter (ParamId::mode), targetLegends(), juce::Colour (amberLamp)),
      limiterToggle (look, p.parameters.getParameter (ParamId::limiter), "LIMITER", "LIMITER", juce::Colour (limiterLamp)),
      truePeakToggle (look, p.parameters.getParameter (ParamId::truepeak), "TRUE PEAK", "TRUE PEAK", juce::Colour (truePeakLamp)),
      inputKnob (look, p.parameters.getParameter (ParamId::input), "INPUT", 30.0f, -52.0f, L::knobCaps[0].light),
      driveKnob (look, p.parameters.getParameter (ParamId::drive), "DRIVE", 30.0f, -52.0f, L::knobCaps[1].light),
      warmthKnob (look, p.parameters.getParameter (ParamId::warmth), "WARMTH", 30.0f, -52.0f, L::knobCaps[2].light),
      biasKnob (look, p.parameters.getParameter (ParamId::bias), "BIAS", 30.0f, -52.0f, L::knobCaps[3].light),
      mixKnob (look, p.parameters.getParameter (ParamId::mix), "MIX", 30.0f, -52.0f, L::knobCaps[4].light),
      outputKnob (look, p.parameters.getParameter (ParamId::output), "OUTPUT", 30.0f, -52.0f, L::knobCaps[5].light),
      dehissKnob (look, p.parameters.getParameter (ParamId::dehiss), "DE-HISS", 22.0f, -42.0f, L::knobCaps[6].light),
      reviveKnob (look, p.parameters.getParameter (ParamId::revive), "REVIVE", 22.0f, -42.0f, L::knobCaps[7].light),
      tube (look, juce::ImageCache::getFromMemory (BinaryData::tube_jpg, BinaryData::tube_jpgSize)),
      kelToggle (look, p.parameters.getParameter (ParamId::kel), "KEL AI REMASTER", "KEL AI REMASTER", juce::Colour (amberLamp)),
      autoListenToggle (look, p.parameters.getParameter (ParamId::kelauto), "AUTO LISTEN", "AUTO LISTEN", juce::Colour (autoListenLamp)),
      compareKey (look, "COMPARE", juce::Colour (compareLamp)),
      referencePanel (look, p)
{
    // The face lets clicks through to its children but takes none itself, so the controls laid
    // over it stay usable.
    face.setInterceptsMouseClicks (false, true);

    // The finish is chosen from the saved state before anything paints.
    look.setFinish (Kp::makeFinish (isWalnut()));

    face.setTexts (Kp::makePlateTexts (JucePlugin_VersionString));
    face.repaint();

    rack.addAndMakeVisible (face);
    for (auto* c : std::initializer_list<juce::Component*> {
             &tube, &vuIn, &vuOut, &modeRow, &limiterToggle, &truePeakToggle, &compareKey, &loudnessReadout, &leds, &kelToggle, &autoListenToggle, &relistenButton, &finishButton,
             &inputKnob, &driveKnob, &warmthKnob, &biasKnob, &mixKnob, &outputKnob, &dehissKnob, &reviveKnob,
             &statusLabel })
        face.addAndMakeVisible (c);
    referencePanel.addTo (face);
    referencePanel.tick();   // drawn right from the first paint

    // tick divides the glue gain reduction by this, so a reading of -6 dB lights half the LED bar
    // and -12 dB or beyond lights all of it.
    leds.fullScale = 12.0f;

    // The idle colour equals the lit colour passed to each toggle, so these three show their hue
    // even when off; the repaints make that visible at once.
    limiterToggle.idleColour = juce::Colour (limiterLamp);
    truePeakToggle.idleColour = juce::Colour (truePeakLamp);
    autoListenToggle.idleColour = juce::Colour (autoListenLamp);
    limiterToggle.repaint();
    truePeakToggle.repaint();
    autoListenToggle.repaint();
    truePeakToggle.setTooltip ("TRUE PEAK: the limiter also catches the peaks between samples (dBTP).");

    loudnessReadout.onReset = [this] { processor.resetMeters(); };

    compareKey.setTooltip ("COMPARE: hear the original at the master's loudness, to judge tone and punch, not level. "
                           "A monitoring aid: never saved, and a bounce always gets the master.");
    // The key's light is set from what the processor reports after the flip, not from the click,
    // so it cannot drift from the processor's state.
    compareKey.onToggle = [this] {
        processor.setComparing (! processor.isComparing());
        compareKey.setLit (processor.isComparing());
    };

    // Segment i starts modeKeyPitch * i pixels into the row, is modeKeyWidth wide and spans the
    // row's height, in the row's own coordinates.
    std::vector<juce::Rectangle<int>> keys;
    for (int i = 0; i < L::modeKeyCount; ++i)
        keys.emplace_back (L::modeKeyPitch * i, 0, L::modeKeyWidth, L::modeRow.h);
    modeRow.setSegments (std::move (keys));

    relistenButton.setText ("RE-LISTEN");
    relistenButton.onClick = [this] { processor.relisten(); };
    relistenButton.setTooltip ("Start listening again from here (after an edit, or on a new song).");
    modeRow.setTooltip ("Target: the loudness and tone each master mode aims for.");

    statusLabel.setFont (Kp::makeFont (Kp::mono, 10.5f, 0.0f));
    statusLabel.setColour (juce::Label::textColourId, look.finish().heading);
    statusLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setMinimumHorizontalScale (0.8f);
    statusLabel.setInterceptsMouseClicks (false, false);

    finishButton.setText (isWalnut() ? "WALNUT" : "GOLD");
    finishButton.setTooltip ("FINISH: switch between the black-and-gold and the walnut-and-aluminium faceplate.");
    finishButton.onClick = [this] { switchFinish(); };

    // The pill is added hidden; whenever it shows or hides, resized runs again to give it bounds.
    updatePill = std::make_unique<qvupdate::UpdatePill> ("kelvane", JucePlugin_VersionString, noticeStyle());
    updatePill->onVisibilityChanged = [this] { resized(); };
    face.addChildComponent (*updatePill);

    setDesignSize (L::designWidth, L::designHeight);
}

// The comparison is for whoever is listening at this window: closing it plays the master again.
KelvaneEditor::~KelvaneEditor()
{
    // Applies even if the host keeps playing after the window closes.
    processor.setComparing (false);
}

void KelvaneEditor::resized()
{
    KxEditorBase::resized();
    // The face covers the whole rack, so every layout box below is in face coordinates.
    face.setBounds (0, 0, rack.getWidth(), rack.getHeight());

    finishButton.setBounds (boundsOf (L::finishButton));
    modeRow.setBounds (boundsOf (L::modeRow));
    limiterToggle.setBounds (boundsOf (L::limiterToggle));
    truePeakToggle.setBounds (boundsOf (L::truePeakToggle));
    compareKey.setBounds (boundsOf (L::compareKey));
    loudnessReadout.setBounds (boundsOf (L::loudnessReadout));
    kelToggle.setBounds (boundsOf (L::kelToggle));
    autoListenToggle.setBounds (boundsOf (L::autoListenToggle));
    relistenButton.setBounds (boundsOf (L::relistenButton));
    statusLabel.setBounds (boundsOf (L::statusLabel));
    vuIn.setBounds (boundsOf (L::vuIn));
    vuOut.setBounds (boundsOf (L::vuOut));
    leds.setBounds (boundsOf (L::leds));
    tube.setBounds (boundsOf (L::tube));

    Kp::Knob* knobs[] { &inputKnob, &driveKnob, &warmthKnob, &biasKnob, &mixKnob, &outputKnob, &dehissKnob, &reviveKnob };
    for (size_t i = 0; i < std::size (knobs); ++i)
        knobs[i]->setCentre (L::knobCaps[i].x, L::knobCaps[i].y);
    // The reference panel places its own parts, which addTo put on the face.
    referencePanel.layOut();

    if (updatePill != nullptr)
    {
        // The width is at least 96 and the right edge stays at noticeRight, so a wider pill grows
        // leftwards; a preferred width of 80 gives w = 96 and x = 683. toFront keeps it above the
        // controls it may overlap.
        const int w = std::max (updatePill->getPreferredWidth(), 96);
        updatePill->setBounds (noticeRight - w, 20, w, 20);
        updatePill->toFront (false);
    }
}

bool KelvaneEditor::isWalnut() const
{
    // Without the property the finish is gold.
    return (bool) processor.parameters.state.getProperty (StateProperty::walnut, false);
}

void KelvaneEditor::switchFinish()
{
    const bool walnut = ! isWalnut();
    // Written without an undo manager, so the change of finish is not undoable.
    processor.parameters.state.setProperty (StateProperty::walnut, walnut, nullptr);
    look.setFinish (Kp::makeFinish (walnut));
    // The status text colour came from the old finish and has to be taken again.
    statusLabel.setColour (juce::Label::textColourId, look.finish().heading);
    finishButton.setText (walnut ? "WALNUT" : "GOLD");
}

void KelvaneEditor::tick()
{
    const auto& t = processor.telemetry;
    // A linear peak becomes dB plus 3 (0.5 reads about -3.0); at or below 0.00001 it reads -60
    // instead of taking a log near zero.
    const auto reading = [] (float level) { return level > 0.00001f ? 20.0f * std::log10 (level) + 3.0f : -60.0f; };
    const float outputPeak = t.outputPeak.load (std::memory_order_relaxed);
    vuIn.setLevelDb (reading (t.inputPeak.load (std::memory_order_relaxed)));
    vuOut.setLevelDb (reading (outputPeak));

    // Without a drive parameter the tube assumes the middle of its range.
    const float d = driveParameter != nullptr ? driveParameter->getValue() : 0.5f;
    // With drive 0.5 and a peak of 0.5 the target is 0.35 + 0.225 + 0.2 = 0.775; peaks above 1 add
    // no more than 0.4, and the clamp holds the result to 0..1.
    tube.target = juce::jlimit (0.0f, 1.0f, 0.35f + 0.45f * d + 0.4f * std::min (outputPeak, 1.0f));

    leds.target = juce::jlimit (0.0f, 1.0f, -t.glueGainReductionDb.load (std::memory_order_relaxed) / leds.fullScale);

    const bool k = kelToggle.isOn();
    const bool a = autoListenToggle.isOn();
    const int s = t.listenState.load (std::memory_order_relaxed);

    // Each set once per tick with its final state: switching a knob off and on again within
    // a tick would rebuild its cached scale and repaint it every 33 ms.
    for (auto* c : std::initializer_list<juce::Component*> { &autoListenToggle, &relistenButton, &statusLabel })
        c->setEnabled (k);
    // The de-hiss and revive knobs are set by hand unless KEL AI is on, auto listen is on and the
    // listen state is 2, when the readout shows the automatic values instead.
    const bool manualAnalysisKnobs = k && ! (a && s == 2);
    dehissKnob.setEnabled (manualAnalysisKnobs);
    reviveKnob.setEnabled (manualAnalysisKnobs);

    // Assigning only on change spares a relayout and repaint of the label each tick.
    const auto text = readOut();
    if (text != statusLabel.getText())
        statusLabel.setText (text, juce::dontSendNotification);

    // Offline, the host always gets the master: the key stays as set but cannot act.
    compareKey.setLit (processor.isComparing());
    // The key is disabled, not unlit, while rendering offline.
    compareKey.setEnabled (! processor.isNonRealtime());

    referencePanel.tick();
    loudnessReadout.show (loudnessFigures(), juce::Time::getMillisecondCounterHiRes());
}

Kp::LoudnessFigures KelvaneEditor::loudnessFigures() const
{
    const auto& t = processor.telemetry;
    constexpr auto relaxed = std::memory_order_relaxed;
    // The modulo keeps a selection beyond the table's end inside it.
    const auto& mode = targetModeTable[(size_t) modeRow.getSelected() % targetModeTable.size()];
    const float integrated = t.integratedLufs.load (relaxed);
    const float original = t.originalIntegratedLufs.load (relaxed);
    // A reference's loudness is the goal in place of the target's.
    const auto& reference = processor.getReference();
    // integrated - original is the change in integrated loudness from the original, and comparing
    // shows as active only in realtime, matching the key's enablement.
    return { t.momentaryLufs.load (relaxed), t.shortTermLufs.load (relaxed), integrated,
             reference ? reference->integratedLufs : mode.loudnessTargetLufs, t.rangeLu.load (relaxed),
             { t.truePeakLeftDb.load (relaxed), t.truePeakRightDb.load (relaxed) },
             t.meterChannels.load (relaxed), mode.peakTargetDb, integrated - original,
             processor.isComparing() && ! processor.isNonRealtime(), t.compareMatchDb.load (relaxed),
             kelToggle.isOn() && t.listenState.load (relaxed) == 2 && t.heldBy.load (relaxed) != 0,
             reference.has_value() };
}

// Messages are chosen in priority order: a refused reference, KEL AI off, listening, remastered,
// then READY for any other state.
juce::String KelvaneEditor::readOut() const
{
    const auto& t = processor.telemetry;
    if (const auto& refused = processor.getReferenceProblem(); refused.isNotEmpty())
        return "REFERENCE NOT TAKEN  -  " + refused;
    if (! kelToggle.isOn())
        return processor.getReference() ? "KEL AI is off: the reference is matched once KEL AI listens."
                                        : "KEL AI is off: the tube stage and the target mode do the work.";

    const int s = t.listenState.load (std::memory_order_relaxed);
    if (s == 1)
        return "LISTENING...  play the loudest part of the song (the chorus); it keeps following the loudest section";
    if (s == 2)
    {
        // The first line carries the crest factor and hiss level; the second, after the newline,
        // says whether the analysis knobs are automatic or manual.
        auto text = juce::String::formatted ("REMASTERED  -  crest %.1f dB  -  hiss %+.0f dB",
                                             (double) t.crestDb.load (std::memory_order_relaxed),
                                             (double) t.hissDb.load (std::memory_order_relaxed));
        // Where KEL AI stopped short of the target's goal, the first line says so.
        const auto held = TrimForecast::heldMessage (t.heldLu.load (std::memory_order_relaxed),
                                                     (TrimForecast::Held) t.heldBy.load (std::memory_order_relaxed));
        // An empty message means nothing held KEL AI short of the goal, and nothing is appended.
        if (! held.empty())
            text << "  -  " << juce::String (held);
        text << "\n";
        if (autoListenToggle.isOn())
            text << juce::String::formatted ("auto: de-hiss %.0f  -  revive %.0f  -  drive %.1f  -  warmth %.0f",
                                             (double) t.autoDehiss.load (std::memory_order_relaxed),
                                             (double) t.autoRevive.load (std::memory_order_relaxed),
                                             (double) t.autoDrive.load (std::memory_order_relaxed),
                                             (double) t.autoWarmth.load (std::memory_order_relaxed));
        else
            text << "manual: set DE-HISS and REVIVE";
        return text;
    }
    return "READY";
}
