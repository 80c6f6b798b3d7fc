#include "../support/TempFolder.h"
#include "HostFixture.h"
#include "../support/AudioAndAutomation.h"
#include "../support/LocalHttpServer.h"
#include "../support/MessageLoop.h"

#include <dirent.h>

// The editor as a host shows it: the plug-in's view attached to a real window on an X
// server (the test command starts a virtual one), resized, closed and reopened while audio
// and automation run on other threads.
namespace
{
    bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

    // A host window holding the plug-in's view.
    struct HostWindow
    {
        explicit HostWindow (juce::AudioPluginInstance& plugin)
        {
            frame.setOpaque (true);
            frame.setSize (1100, 800);
            frame.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            frame.setVisible (true);
            editor.reset (plugin.createEditorIfNeeded());
            if (editor != nullptr)
                frame.addAndMakeVisible (*editor);
            Vst3Host::pumpMessages (150);
        }

        ~HostWindow()
        {
            editor.reset();
            frame.removeFromDesktop();
        }

        juce::Component frame;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    int threadCount()
    {
        int n = 0;
        if (auto* dir = opendir ("/proc/self/task"))
        {
            while (auto* entry = readdir (dir))
                n += entry->d_name[0] != '.' ? 1 : 0;
            closedir (dir);
        }
        return n;
    }
}

TEST_F (HostedKelvane, WindowOpensAndClosesRepeatedlyWhileAudioAndAutomationRun)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (the test command starts one)";

    Vst3Host::prepare (plugin(), 48000.0, 256);
    AudioAndAutomation running (plugin(), [this] (auto* p) { return p != plugin().getBypassParameter(); });
    for (int round = 0; round < 8; ++round)
    {
        HostWindow window (plugin());
        ASSERT_NE (window.editor, nullptr);
        EXPECT_EQ (window.editor->getWidth(), 1040);
        EXPECT_EQ (window.editor->getHeight(), 490);
        // Audio goes on while this window is open, however slowly the machine runs it.
        const int atOpen = running.blocks.load();
        ASSERT_TRUE (runUntil ([&] { return running.blocks.load() >= atOpen + 8; }, 120000))
            << "the audio thread processed " << running.blocks.load() - atOpen << " blocks in 120 s";
    }
}

TEST_F (HostedKelvane, HostResizesKeepTheFaceplatesAspectBetweenOneAndOneAndAHalf)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (the test command starts one)";

    HostWindow window (plugin());
    ASSERT_NE (window.editor, nullptr);
    struct Row { int width, height, expectWidth; };
    const Row rows[] { { 1300, 700, 1300 }, { 1560, 735, 1560 }, { 1040, 300, 1040 }, { 2000, 1000, 1560 }, { 800, 400, 1040 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        window.editor->setSize (row.width, row.height);
        Vst3Host::pumpMessages (80);
        EXPECT_EQ (window.editor->getWidth(), row.expectWidth);
        EXPECT_NEAR (window.editor->getHeight(), row.expectWidth * 490.0 / 1040.0, 1.0);
    }
}

TEST_F (HostedKelvane, OneUpdateCheckServesEveryWindowAndStopsWithTheLastOne)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (the test command starts one)";

    const auto folder = makeTempFolder ("kelvane-host-updates");
    setenv ("QUORVEL_UPDATE_DIR", folder.getFullPathName().toRawUTF8(), 1);

    {
        LocalHttpServer server;
        server.respond ({ 200, "{ \"schema\": 1, \"products\": {} }" });
        setenv ("QUORVEL_UPDATE_FEED", server.url().toRawUTF8(), 1);

        auto second = Vst3Host::load (bundle(), 48000.0, 512);
        ASSERT_NE (second.instance, nullptr);
        {
            HostWindow a (plugin()), b (*second.instance);
            ASSERT_TRUE (runUntil ([&] { return server.requests() > 0; }, 60000)) << "no update check within 60 s";
            Vst3Host::pumpMessages (500);
            EXPECT_EQ (server.requests(), 1);      // both windows share the plug-in's one service
        }
        second.instance.reset();
    }

    // A feed that never answers: closing the last window and unloading the module must not
    // wait for it, and must leave no thread behind.
    folder.getChildFile ("feed.json").deleteFile();
    LocalHttpServer hanging;
    hanging.respond ({ 200, {}, true });
    setenv ("QUORVEL_UPDATE_FEED", hanging.url().toRawUTF8(), 1);
    loaded.instance.reset();
    Vst3Host::pumpMessages (50);
    const int before = threadCount();
    {
        auto instance = Vst3Host::load (bundle(), 48000.0, 512);
        ASSERT_NE (instance.instance, nullptr);
        {
            HostWindow window (*instance.instance);
            EXPECT_TRUE (runUntil ([&] { return hanging.requests() > 0; }, 60000)) << "no update check within 60 s";
        }
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.instance.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
    }
    // Threads that were told to stop may take a moment to be gone from /proc.
    EXPECT_TRUE (runUntil ([&] { return threadCount() <= before; }, 10000)) << threadCount() << " threads, " << before << " before";
    folder.deleteRecursively();
}
