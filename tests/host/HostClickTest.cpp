#include "HostFixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Keys clicked in the hosted window with real X input: the X server's test extension moves
// the pointer and presses the button, and the events reach the plug-in's own window as a
// user's would. Greyed keys must do nothing, neither change a parameter nor tell the host of
// an edit; enabled ones act once per click.
namespace
{
    // Real pointer input only on the virtual display the test command starts: never on a
    // desktop someone is using.
    bool haveVirtualDisplay() { return std::getenv ("DISPLAY") != nullptr && std::getenv ("KELVANE_VIRTUAL_DISPLAY") != nullptr; }

    // Sanitized builds run the plug-in several times slower: give its window longer to answer.
   #if KELVANE_SANITIZED
    constexpr int slower = 4;
   #else
    constexpr int slower = 1;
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
            Vst3Host::pumpMessages (400 * slower);
        }

        ~ClickableWindow()
        {
            editor.reset();
            frame.removeFromDesktop();
            if (display != nullptr)
                XCloseDisplay (display);
        }

        // A press and release at a point of the faceplate (design pixels, the window at 1.0x).
        void click (juce::Point<int> onPlate)
        {
            frame.toFront (false);
            const auto screen = editor->getScreenPosition() + onPlate;
            XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
            XFlush (display);
            Vst3Host::pumpMessages (80 * slower);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XFlush (display);
            Vst3Host::pumpMessages (80 * slower);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XFlush (display);
            Vst3Host::pumpMessages (250 * slower);
        }

        juce::Component frame;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        Display* display = XOpenDisplay (nullptr);
    };

    // Centres of keys on the faceplate.
    const juce::Point<int> autoListenKey { 57 + 48, 430 + 13 };
    const juce::Point<int> kelKey { 57 + 84, 394 + 13 };
    const juce::Point<int> truePeakKey { 885 + 47, 372 + 13 };
    const juce::Point<int> compareKey { 885 + 47, 408 + 13 };
}

TEST_F (HostedKelvane, KeysClickedWithRealInputActOnlyWhileEnabled)
{
    if (! haveVirtualDisplay())
        GTEST_SKIP() << "moves the pointer only on the virtual display the test command starts (KELVANE_VIRTUAL_DISPLAY)";
    int major = 0, minor = 0, event = 0, error = 0;
    ClickableWindow window (plugin());
    ASSERT_NE (window.display, nullptr);
    ASSERT_TRUE (XTestQueryExtension (window.display, &event, &error, &major, &minor));
    ASSERT_NE (window.editor, nullptr);
    ASSERT_EQ (window.editor->getWidth(), 1040);

    auto* kel = parameterNamed ("Kel AI Remaster");
    auto* autoListen = parameterNamed ("Kel Auto Listen");
    auto* truePeak = parameterNamed ("True Peak");
    ASSERT_NE (kel, nullptr);
    ASSERT_NE (autoListen, nullptr);
    ASSERT_NE (truePeak, nullptr);
    ASSERT_LT (kel->getValue(), 0.5f);   // KEL AI off: AUTO LISTEN is greyed
    const float autoListenBefore = autoListen->getValue();

    {
        EditLog edits (*autoListen);
        window.click (autoListenKey);
        window.click (autoListenKey);
        EXPECT_EQ (autoListen->getValue(), autoListenBefore);
        EXPECT_EQ (edits.begins.load(), 0);
        EXPECT_EQ (edits.changes.load(), 0);
    }

    // An enabled switch key flips with one edit, told to the host as one gesture.
    {
        EditLog edits (*truePeak);
        const float before = truePeak->getValue();
        window.click (truePeakKey);
        EXPECT_NE (truePeak->getValue(), before);
        EXPECT_EQ (edits.begins.load(), 1);
        EXPECT_EQ (edits.ends.load(), 1);
    }

    // KEL AI switched on by a click; AUTO LISTEN is then enabled and flips.
    window.click (kelKey);
    ASSERT_GT (kel->getValue(), 0.5f);
    {
        EditLog edits (*autoListen);
        window.click (autoListenKey);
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

    // COMPARE is no parameter, so its click cannot be waited for. A window still busy with its
    // first paint (slow in sanitized builds) would take it late: TRUE PEAK clicked on and off,
    // each waited for through its parameter, shows the window has caught up first.
    auto* truePeak = parameterNamed ("True Peak");
    ASSERT_NE (truePeak, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        const float before = truePeak->getValue();
        window.click (truePeakKey);
        for (int waited = 0; truePeak->getValue() == before && waited < 20000 * slower; waited += 50)
            Vst3Host::pumpMessages (50);
        ASSERT_NE (truePeak->getValue(), before) << "the window never took the click";
    }

    window.click (compareKey);
    play (6.0);
    // The original's waveform, the latency late, at the master's level.
    const double comparedDb = levelDb (output, played, 2.0);
    EXPECT_NEAR (comparedDb, masterDb, 0.5);
    const float gain = (float) std::sqrt (std::pow (10.0, (comparedDb - levelDb (input, played - latency, 2.0)) / 10.0));
    float worst = 0.0f;
    for (int i = played - (int) rate; i < played; ++i)
        worst = std::max (worst, std::abs (output.getSample (0, i) - gain * input.getSample (0, i - latency)));
    EXPECT_LT (worst, 0.01f);

    window.click (compareKey);
    play (2.0);
    EXPECT_NEAR (levelDb (output, played, 1.0), masterDb, 0.5);
    float apart = 0.0f;
    for (int i = played - (int) rate; i < played; ++i)
        apart = std::max (apart, std::abs (output.getSample (0, i) - gain * input.getSample (0, i - latency)));
    EXPECT_GT (apart, 0.02f);   // the master again, not the original
}
