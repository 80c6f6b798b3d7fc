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
            Vst3Host::pumpMessages (400);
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
            Vst3Host::pumpMessages (80);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XFlush (display);
            Vst3Host::pumpMessages (80);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XFlush (display);
            Vst3Host::pumpMessages (250);
        }

        juce::Component frame;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        Display* display = XOpenDisplay (nullptr);
    };

    // Centres of keys on the faceplate.
    const juce::Point<int> autoListenKey { 57 + 48, 430 + 13 };
    const juce::Point<int> kelKey { 57 + 84, 394 + 13 };
    const juce::Point<int> truePeakKey { 885 + 47, 372 + 13 };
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
