#include "HostFixture.h"

#include "../support/RealPointer.h"
#include "widgets/FaceLayout.h"

// Keys clicked in the hosted window with real X input: the X server's test extension moves
// the pointer and presses the button, and the events reach the plug-in's own window as a
// user's would. Greyed keys must do nothing, neither change a parameter nor tell the host of
// an edit; enabled ones act once per click.
//
// Nothing here waits for a fixed time. A click is sent only once the window is mapped and
// painted and the pointer is over the plug-in's view; its outcome is waited for through a
// parameter. A click whose outcome cannot be seen (a greyed key, COMPARE) is followed by one
// that can: the plug-in takes X events in order, so once the second has acted, the first has.
namespace
{
    // Real pointer input only on the virtual display the test command starts: never on a
    // desktop someone is using.
    bool haveVirtualDisplay() { return std::getenv ("DISPLAY") != nullptr && std::getenv ("KELVANE_VIRTUAL_DISPLAY") != nullptr; }

    // Bounds on each wait, far beyond what an idle machine needs (well under a second); a
    // sanitized plug-in on a loaded machine runs many times slower.
   #if KELVANE_SANITIZED
    constexpr double patience = 240.0;
   #else
    constexpr double patience = 60.0;
   #endif

    struct EditLog : juce::AudioProcessorParameter::Listener
    {
        explicit EditLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~EditLog() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

        juce::AudioProcessorParameter& parameter;
        std::atomic<int> changes { 0 }, begins { 0 }, ends { 0 };
    };

    struct ClickableWindow
    {
        explicit ClickableWindow (juce::AudioPluginInstance& plugin)
        {
            // At the screen's right edge, clear of the windows other tests open at its left.
            const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            frame.setOpaque (true);
            frame.setBounds (std::max (0, screen.getRight() - 1100), 0, 1100, 560);
            frame.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            frame.setVisible (true);
            editor.reset (plugin.createEditorIfNeeded());
            if (editor != nullptr)
                frame.addAndMakeVisible (*editor);
        }

        ~ClickableWindow()
        {
            editor.reset();
            frame.removeFromDesktop();
        }

        ::Window topLevel() const { return (::Window) (juce::pointer_sized_uint) frame.getWindowHandle(); }

        // The window mapped and its faceplate painted.
        ::testing::AssertionResult waitUntilShown()
        {
            if (editor == nullptr || ! pointer.isAvailable())
                return ::testing::AssertionFailure() << "no editor, or no X test extension";
            if (! waitFor ([this] { return pointer.showsPicture (topLevel(), editor->getBounds()); }, patience))
                return ::testing::AssertionFailure() << "the window was not mapped and painted within " << patience << " s";
            return ::testing::AssertionSuccess();
        }

        // A press and release at a point of the faceplate (design pixels, the window at 1.0x),
        // sent once the pointer is over the plug-in's view there.
        ::testing::AssertionResult click (juce::Point<int> onPlate)
        {
            const auto screen = editor->getScreenPosition() + onPlate;
            if (! waitFor ([&] { return pointer.moveOver (topLevel(), screen); }, patience))
                return ::testing::AssertionFailure() << "the pointer never got over the plug-in's view at "
                                                     << screen.toString() << " within " << patience << " s";
            pointer.pressAndRelease();
            return ::testing::AssertionSuccess();
        }

        // What an area of the faceplate shows now (design pixels, the window at 1.0x).
        std::vector<unsigned long> pixelsOf (juce::Rectangle<int> onPlate)
        {
            return pointer.pixels (topLevel(), onPlate + editor->getPosition());
        }

        // Clicks and waits until the click shows in the host's view of a parameter.
        ::testing::AssertionResult clickUntil (juce::Point<int> onPlate, const std::function<bool()>& shown, const char* what)
        {
            if (auto clicked = click (onPlate); ! clicked)
                return clicked;
            if (! waitFor (shown, patience))
                return ::testing::AssertionFailure() << "the click on " << what << " did not show within " << patience << " s";
            return ::testing::AssertionSuccess();
        }

        juce::Component frame;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        RealPointer pointer;
    };

    // Keys on the faceplate, and the centres the pointer clicks.
    juce::Rectangle<int> area (Kp::layout::Box b) { return { b.x, b.y, b.w, b.h }; }
    const auto relistenKeyArea = area (Kp::layout::relistenButton);
    const auto autoListenKey = area (Kp::layout::autoListenToggle).getCentre();
    const auto kelKey = area (Kp::layout::kelToggle).getCentre();
    const auto truePeakKey = area (Kp::layout::truePeakToggle).getCentre();
    const auto compareKey = area (Kp::layout::compareKey).getCentre();
    const auto referenceKey = area (Kp::layout::referenceKey).getCentre();
}

// REFERENCE with no reference opens the file chooser as a window of its own, without a modal
// loop: the click is handled on the host's message loop (this test's), which keeps turning
// and sees the window appear; a modal loop inside the click would never hand it back.
TEST_F (HostedKelvane, ReferenceClickedWithRealInputOpensTheChooserWhileTheHostRunsOn)
{
    if (! haveVirtualDisplay())
        GTEST_SKIP() << "moves the pointer only on the virtual display the test command starts (KELVANE_VIRTUAL_DISPLAY)";
    ClickableWindow window (plugin());
    ASSERT_NE (window.editor, nullptr);
    ASSERT_TRUE (window.waitUntilShown());
    const char* title = "Choose a reference song";
    ASSERT_FALSE (window.pointer.showsWindowNamed (title));

    ASSERT_TRUE (window.click (referenceKey));
    EXPECT_TRUE (waitFor ([&] { return window.pointer.showsWindowNamed (title); }, patience))
        << "no window named '" << title << "' within " << patience << " s";
}

TEST_F (HostedKelvane, KeysClickedWithRealInputActOnlyWhileEnabled)
{
    if (! haveVirtualDisplay())
        GTEST_SKIP() << "moves the pointer only on the virtual display the test command starts (KELVANE_VIRTUAL_DISPLAY)";
    ClickableWindow window (plugin());
    ASSERT_NE (window.editor, nullptr);
    ASSERT_EQ (window.editor->getWidth(), 1040);
    ASSERT_TRUE (window.waitUntilShown());

    auto* kel = parameterNamed ("Kel AI Remaster");
    auto* autoListen = parameterNamed ("Kel Auto Listen");
    auto* truePeak = parameterNamed ("True Peak");
    ASSERT_NE (kel, nullptr);
    ASSERT_NE (autoListen, nullptr);
    ASSERT_NE (truePeak, nullptr);
    ASSERT_LT (kel->getValue(), 0.5f);   // KEL AI off: AUTO LISTEN is greyed
    const float autoListenBefore = autoListen->getValue();
    const auto greyedLook = window.pixelsOf (relistenKeyArea);
    ASSERT_FALSE (greyedLook.empty());

    // Two clicks on the greyed key, then one on TRUE PEAK: an enabled switch key flips with one
    // edit, told to the host as one gesture, and by then the greyed key has had its clicks.
    {
        EditLog greyed (*autoListen), edits (*truePeak);
        const float before = truePeak->getValue();
        ASSERT_TRUE (window.click (autoListenKey));
        ASSERT_TRUE (window.click (autoListenKey));
        ASSERT_TRUE (window.clickUntil (truePeakKey, [&] { return edits.ends.load() > 0; }, "TRUE PEAK"));
        EXPECT_NE (truePeak->getValue(), before);
        EXPECT_EQ (edits.begins.load(), 1);
        EXPECT_EQ (edits.ends.load(), 1);
        EXPECT_EQ (autoListen->getValue(), autoListenBefore);
        EXPECT_EQ (greyed.begins.load(), 0);
        EXPECT_EQ (greyed.changes.load(), 0);
    }

    // KEL AI switched on by a click; AUTO LISTEN is then enabled and flips.
    ASSERT_TRUE (window.clickUntil (kelKey, [&] { return kel->getValue() > 0.5f; }, "KEL AI"));
    // The window enables AUTO LISTEN on its own timer, with RE-LISTEN beside it, whose legend
    // is dimmed while it is greyed (a lit lamp is not): it is clicked once RE-LISTEN shows enabled.
    ASSERT_TRUE (waitFor ([&] { return window.pixelsOf (relistenKeyArea) != greyedLook; }, patience))
        << "AUTO LISTEN never showed enabled";
    {
        EditLog edits (*autoListen);
        ASSERT_TRUE (window.clickUntil (autoListenKey, [&] { return edits.ends.load() > 0; }, "AUTO LISTEN"));
        EXPECT_NE (autoListen->getValue(), autoListenBefore);
        EXPECT_EQ (edits.begins.load(), 1);
    }
}

TEST_F (HostedKelvane, CompareClickedWhilePlayingPlaysTheOriginalAtTheMastersLoudness)
{
    if (! haveVirtualDisplay())
        GTEST_SKIP() << "moves the pointer only on the virtual display the test command starts (KELVANE_VIRTUAL_DISPLAY)";

    const double rate = 48000.0;
    const int block = 512;
    Vst3Host::prepare (plugin(), rate, block);
    ClickableWindow window (plugin());
    ASSERT_NE (window.editor, nullptr);
    ASSERT_TRUE (window.waitUntilShown());
    const int latency = plugin().getLatencySamples();

    // A steady chord with drums, played block by block; the output kept.
    juce::Random random (7);
    juce::AudioBuffer<float> input (2, (int) (30.0 * rate)), output (2, input.getNumSamples());
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double beat = std::fmod (t, 0.5);
        const float v = 0.05f * (float) (std::sin (2.0 * M_PI * 220.0 * t) + std::sin (2.0 * M_PI * 330.0 * t))
                        + 0.2f * (float) (std::exp (-beat * 30.0) * std::sin (2.0 * M_PI * 60.0 * beat));
        input.setSample (0, i, v);
        input.setSample (1, i, v);
    }
    int played = 0;
    const auto play = [&] (double seconds) {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, block);
        for (int end = played + (int) (seconds * rate); played + block <= end; played += block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input, c, played, block);
            plugin().processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, 0 + played, buffer, c, 0, block);
        }
    };
    // Mean square over the last `seconds` played: the chord is steady, so loudness compares.
    const auto levelDb = [&] (const juce::AudioBuffer<float>& b, int end, double seconds) {
        double sum = 0.0;
        const int n = (int) (seconds * rate);
        for (int c = 0; c < 2; ++c)
            for (int i = end - n; i < end; ++i)
                sum += (double) b.getSample (c, i) * b.getSample (c, i);
        return 10.0 * std::log10 (sum / (2.0 * n));
    };

    play (8.0);
    const double masterDb = levelDb (output, played, 2.0);
    EXPECT_GT (std::abs (masterDb - levelDb (input, played - latency, 2.0)), 2.0);   // the master is louder

    // COMPARE is no parameter: each click on it is followed by TRUE PEAK clicked on and off,
    // each seen through its parameter, while no audio plays. Then COMPARE has acted.
    auto* truePeak = parameterNamed ("True Peak");
    ASSERT_NE (truePeak, nullptr);
    const auto clickCompare = [&] {
        ASSERT_TRUE (window.click (compareKey));
        for (int i = 0; i < 2; ++i)
        {
            const float before = truePeak->getValue();
            ASSERT_TRUE (window.clickUntil (truePeakKey, [&] { return truePeak->getValue() != before; }, "TRUE PEAK"));
        }
    };

    clickCompare();
    if (HasFatalFailure())
        return;
    play (6.0);
    // The original's waveform, the latency late, at the master's level.
    const double comparedDb = levelDb (output, played, 2.0);
    EXPECT_NEAR (comparedDb, masterDb, 0.5);
    const float gain = (float) std::sqrt (std::pow (10.0, (comparedDb - levelDb (input, played - latency, 2.0)) / 10.0));
    float worst = 0.0f;
    for (int i = played - (int) rate; i < played; ++i)
        worst = std::max (worst, std::abs (output.getSample (0, i) - gain * input.getSample (0, i - latency)));
    EXPECT_LT (worst, 0.01f);

    clickCompare();
    if (HasFatalFailure())
        return;
    play (2.0);
    EXPECT_NEAR (levelDb (output, played, 1.0), masterDb, 0.5);
    float apart = 0.0f;
    for (int i = played - (int) rate; i < played; ++i)
        apart = std::max (apart, std::abs (output.getSample (0, i) - gain * input.getSample (0, i - latency)));
    EXPECT_GT (apart, 0.02f);   // the master again, not the original
}
