#include "ui/shell/WindowPlacement.h"

#include "platform/system/WindowFrameExtents.h"

namespace ui
{
namespace
{
// A title bar this wide on a screen is enough to grab the window.
constexpr int minimumGrabWidth = 100;
// A window manager answers at once; a busy machine may keep it waiting a while. Only a window manager that
// never answers makes a window wait this long before it shows.
constexpr int frameAnswerTimeoutMs = 2000;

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

juce::BorderSize<int> askForFrame(juce::Component& window)
{
    return platform::requestFrameExtents(window, frameAnswerTimeoutMs);
}
} // namespace ui
