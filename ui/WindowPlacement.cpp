#include "ui/WindowPlacement.h"

namespace ui
{
namespace
{
// A title bar this wide on a screen is enough to grab the window.
constexpr int minimumGrabWidth = 100;
// The frame of a new window is looked for this often, this many times; later moves are still watched.
constexpr int checkIntervalMs = 50;
constexpr int timedChecks = 100;
// After a move the window is watched this many checks more, and moved at most this often: a window manager
// that keeps its own place for the window is not fought.
constexpr int checksAfterMove = 20;
constexpr int moveAttempts = 4;

juce::int64 areaOf(juce::Rectangle<int> r)
{
    return (juce::int64) r.getWidth() * r.getHeight();
}
} // namespace

juce::Array<juce::Rectangle<int>> getScreenAreas()
{
    juce::Array<juce::Rectangle<int>> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* main = displays.getPrimaryDisplay())
        areas.add(main->userArea);
    for (const auto& display : displays.displays)
        areas.addIfNotAlreadyThere(display.userArea);
    return areas;
}

juce::BorderSize<int> getKnownFrameSize(const juce::Component* window)
{
    if (window != nullptr)
        if (auto* peer = window->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                return *frame;
    return {};
}

juce::Rectangle<int> bringOntoScreens(juce::Rectangle<int> bounds, const juce::Array<juce::Rectangle<int>>& screens,
                                      juce::BorderSize<int> frame)
{
    if (screens.isEmpty() || bounds.isEmpty())
        return bounds;

    const auto outer = frame.addedTo(bounds);
    const juce::Rectangle<int> titleBar(outer.getX(), outer.getY(), outer.getWidth(), juce::jmax(1, frame.getTop()));
    juce::int64 shown = 0;
    bool grabbable = false;
    for (const auto& area : screens)
    {
        shown += areaOf(area.getIntersection(bounds));
        const auto bar = area.getIntersection(titleBar);
        grabbable = grabbable || (bar.getHeight() == titleBar.getHeight() &&
                                  bar.getWidth() >= juce::jmin(minimumGrabWidth, titleBar.getWidth()));
    }
    if (grabbable && shown * 2 >= areaOf(bounds))
        return bounds;

    auto screen = screens.getFirst();
    juce::int64 bestOverlap = 0;
    for (const auto& area : screens)
        if (const auto overlap = areaOf(area.getIntersection(outer)); overlap > bestOverlap)
        {
            bestOverlap = overlap;
            screen = area;
        }

    // The client area's room on that screen; a window larger than it keeps its top left corner inside.
    const auto room = frame.subtractedFrom(screen);
    const int x =
        juce::jlimit(room.getX(), juce::jmax(room.getX(), room.getRight() - bounds.getWidth()), bounds.getX());
    const int y =
        juce::jlimit(room.getY(), juce::jmax(room.getY(), room.getBottom() - bounds.getHeight()), bounds.getY());
    return bounds.withPosition(x, y);
}

WindowPositionKeeper::~WindowPositionKeeper()
{
    stop();
}

void WindowPositionKeeper::keep(juce::Component& newWindow, juce::Rectangle<int> bounds)
{
    stop();
    window = &newWindow;
    wanted = bounds;
    newWindow.addComponentListener(this);
    checksLeft = timedChecks;
    movesLeft = moveAttempts;
    startTimer(checkIntervalMs);
    check();
}

void WindowPositionKeeper::stop()
{
    stopTimer();
    if (window != nullptr)
        window->removeComponentListener(this);
    window = nullptr;
}

void WindowPositionKeeper::componentMovedOrResized(juce::Component&, bool, bool)
{
    // Only until the first move: the toolkit reports that move at once, before the window manager has made
    // it, and the window manager's answers to earlier requests still come, so the timer looks again instead.
    if (movesLeft == moveAttempts)
        check();
}

void WindowPositionKeeper::timerCallback()
{
    // The frame's size may arrive after the move that the frame caused.
    --checksLeft;
    check();
    if (window != nullptr && checksLeft <= 0)
        stopTimer();
}

void WindowPositionKeeper::check()
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer == nullptr)
        return;
    const auto frame = peer->getFrameSizeIfPresent();
    if (!frame)
        return;

    auto* placed = window.getComponent();
    if (onFrameKnown != nullptr)
    {
        onFrameKnown(*frame);
        onFrameKnown = nullptr;
    }
    const auto target = bringOntoScreens(wanted, getScreenAreas(), *frame);
    if (placed->getBounds() != target)
    {
        if (--movesLeft < 0)
        {
            stop();
            return;
        }
        placed->setBounds(target);
        // Until the window manager has answered, the bounds are the ones asked for: the window is looked at
        // again once its answer may have come.
        checksLeft = juce::jmax(checksLeft, checksAfterMove);
        if (!isTimerRunning())
            startTimer(checkIntervalMs);
    }
    // Where it belongs once the watch is over; a frame still unknown then is waited for on the next move.
    else if (checksLeft <= 0)
    {
        stop();
    }
}
} // namespace ui
