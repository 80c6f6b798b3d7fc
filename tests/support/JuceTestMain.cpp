// GoogleTest entry point with JUCE's message manager on the main thread, so tests can
// create processors, editors and hosted plug-ins the way a host does.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
    // A write to a closed pipe or socket kills the process before its buffered output reaches
    // the log. Say which thread did it and from where, then die of the same signal, so the
    // failure stays a failure but names its writer.
    void reportBrokenPipe (int)
    {
        char name[32] = "?";
        pthread_getname_np (pthread_self(), name, sizeof (name));
        const char* parts[] = { "\nSIGPIPE in thread '", name, "'; its stack:\n" };
        for (auto* part : parts)
            (void) ! write (STDERR_FILENO, part, std::strlen (part));
        void* frames[64];
        backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);
        std::signal (SIGPIPE, SIG_DFL);
        std::raise (SIGPIPE);
    }

    // A bare virtual X server with no window manager lacks the window-manager atoms that JUCE
    // only looks up (a desktop always has them), and JUCE would then set properties with
    // atom 0, which X rejects. Interning them first, on a connection held for the whole run,
    // gives the test display what a desktop has.
    struct DesktopAtoms
    {
        DesktopAtoms()
        {
            if (std::getenv ("DISPLAY") == nullptr || (library = dlopen ("libX11.so.6", RTLD_NOW)) == nullptr)
                return;
            auto open = reinterpret_cast<Display* (*) (const char*)> (dlsym (library, "XOpenDisplay"));
            auto intern = reinterpret_cast<Atom (*) (Display*, const char*, Bool)> (dlsym (library, "XInternAtom"));
            closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (library, "XCloseDisplay"));
            if (open == nullptr || intern == nullptr || closeDisplay == nullptr || (display = open (nullptr)) == nullptr)
                return;
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                                "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE",
                                "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_FULLSCREEN" })
                intern (display, name, False);
        }

        ~DesktopAtoms()
        {
            if (display != nullptr)
                closeDisplay (display);
        }

        void* library = nullptr;
        Display* display = nullptr;
        int (*closeDisplay) (Display*) = nullptr;
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    std::signal (SIGPIPE, reportBrokenPipe);

    // Editors start the update checker. Tests keep it off the maker's endpoint and out of the
    // user's folder: a feed address nothing answers on and a folder of this run's own.
    const auto updates = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("kelvane-test-updates-" + juce::Uuid().toString());
    if (std::getenv ("QUORVEL_UPDATE_FEED") == nullptr)
        setenv ("QUORVEL_UPDATE_FEED", "http://127.0.0.1:9/updates.json", 1);
    if (std::getenv ("QUORVEL_UPDATE_DIR") == nullptr)
    {
        updates.createDirectory();
        setenv ("QUORVEL_UPDATE_DIR", updates.getFullPathName().toRawUTF8(), 1);
    }

    DesktopAtoms atoms;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    updates.deleteRecursively();
    return result;
}
