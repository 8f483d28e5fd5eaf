#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace testsupport
{
// Stands between a window manager and its X server, passing everything on both ways, and can hold the window
// manager back at the moment a busy machine does: after it has put a new window into its frame and let the
// server go again, before it has moved the frame where the window belongs. While held, nothing more the
// window manager sends reaches the server (it stops at its next question), and everything comes through
// at once when it is let go. The window manager connects to getDisplayName(), a display of its own on
// 127.0.0.1.
class WindowManagerHold
{
public:
    // serverDisplay: the X server's display (":N"); root: its root window, which frames are not.
    WindowManagerHold(const juce::String& serverDisplay, unsigned long root);
    ~WindowManagerHold();

    WindowManagerHold(const WindowManagerHold&) = delete;
    WindowManagerHold& operator=(const WindowManagerHold&) = delete;

    // Empty when no display of its own could be opened.
    juce::String getDisplayName() const;

    // Holds the window manager once it has framed the next window.
    void holdAfterNextFraming();
    // Waits until it holds; false on time-out.
    bool waitUntilHolding(int timeoutMs);
    // Lets everything held through and passes everything on again.
    void release();

private:
    struct Line;
    std::unique_ptr<Line> line;
};
} // namespace testsupport
