#pragma once

#include "MessageLoop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <set>
#include <string>
#include <vector>

// The X server's own pointer, moved and pressed through its test extension, so events reach a
// plug-in's window exactly as a user's would. Every step is checked on the server rather than
// given a fixed time: a window is clicked only once it is mapped, painted and under the
// pointer, so a slow or busy machine only makes a test slower.
class RealPointer
{
public:
    RealPointer() : display (XOpenDisplay (nullptr)) {}
    ~RealPointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    RealPointer (const RealPointer&) = delete;
    RealPointer& operator= (const RealPointer&) = delete;

    bool isAvailable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
    }

    // The pixels of an area of a viewable top-level window (in its coordinates), every
    // `step`th in each direction; empty while the window is not viewable.
    std::vector<unsigned long> pixels (::Window topLevel, juce::Rectangle<int> area, int step = 1)
    {
        std::vector<unsigned long> result;
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, topLevel, &attributes) == 0 || attributes.map_state != IsViewable)
            return result;
        area = area.getIntersection ({ attributes.width, attributes.height });
        if (area.isEmpty())
            return result;
        auto* image = XGetImage (display, topLevel, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                 (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return result;
        for (int y = 0; y < area.getHeight(); y += step)
            for (int x = 0; x < area.getWidth(); x += step)
                result.push_back (XGetPixel (image, x, y));
        XDestroyImage (image);
        return result;
    }

    // The area shows a painted picture, not a blank window: a faceplate has hundreds of colours.
    bool showsPicture (::Window topLevel, juce::Rectangle<int> area)
    {
        const auto sampled = pixels (topLevel, area, 7);
        return std::set<unsigned long> (sampled.begin(), sampled.end()).size() >= 64;
    }

    // Moves the pointer to a point of the screen; true once the server has it there, over a
    // window mapped inside `topLevel` (the embedded plug-in view, not the bare frame or another
    // test's window).
    bool moveOver (::Window topLevel, juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XSync (display, False);
        const auto chain = windowsUnderPointer();
        return ! chain.empty() && chain.front().window == topLevel && chain.size() >= 2
               && chain.front().x == screen.x && chain.front().y == screen.y;
    }

    void pressAndRelease()
    {
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    // Whether a viewable window with this name is on the screen (a dialog a click opened).
    bool showsWindowNamed (const char* name)
    {
        XSync (display, False);
        return hasViewableNamed (DefaultRootWindow (display), name, 0);
    }

    Display* const display;

private:
    bool hasViewableNamed (::Window window, const char* name, int depth)
    {
        // Titles are set as UTF-8 text properties, which XFetchName does not return.
        XTextProperty title {};
        XWindowAttributes attributes {};
        const bool named = XGetWMName (display, window, &title) != 0 && title.value != nullptr
                           && std::string (reinterpret_cast<const char*> (title.value), title.nitems) == name;
        if (title.value != nullptr)
            XFree (title.value);
        if (named && XGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable)
            return true;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (depth >= 3 || ! XQueryTree (display, window, &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && ! found; ++i)
            found = hasViewableNamed (children[i], name, depth + 1);
        if (children != nullptr)
            XFree (children);
        return found;
    }

    struct Hit { ::Window window; int x, y; };

    // The windows under the pointer from the top-level one down to the deepest; x and y are
    // the pointer's position on the screen.
    std::vector<Hit> windowsUnderPointer()
    {
        std::vector<Hit> chain;
        ::Window parent = DefaultRootWindow (display);
        for (int depth = 0; depth < 16; ++depth)
        {
            ::Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;
            if (! XQueryPointer (display, parent, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == 0)
                break;
            chain.push_back ({ child, rootX, rootY });
            parent = child;
        }
        return chain;
    }
};

// Runs the message loop (the plug-in's window is served by it) until the condition holds or
// `seconds` pass.
inline bool waitFor (const std::function<bool()>& condition, double seconds)
{
    return runUntil (condition, (int) (seconds * 1000.0));
}
