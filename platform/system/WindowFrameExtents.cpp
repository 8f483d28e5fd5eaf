// Reaches the toolkit's X connection the way its own optional modules do.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/system/WindowFrameExtents.h"

#include <algorithm>

#include <poll.h>

namespace platform
{
namespace
{
using juce::XWindowSystemUtilities::GetXProperty;

// The one window a property of this type on this window names, or 0.
::Window windowNamedBy(::Display* display, ::Window window, ::Atom property)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const GetXProperty named(display, window, property, 0, 1, false, XA_WINDOW);
    if (!named.success || named.actualFormat != 32 || named.numItems != 1)
        return 0;
    return static_cast<::Window>(*reinterpret_cast<const unsigned long*>(named.data));
}

// A window manager runs (its check window names itself, so it is not one left behind by a manager that has
// gone) and says it answers the request.
bool windowManagerAnswers(::Display* display, ::Window root, ::Atom request)
{
    const auto check = juce::XWindowSystemUtilities::Atoms::getIfExists(display, "_NET_SUPPORTING_WM_CHECK");
    const auto supported = juce::XWindowSystemUtilities::Atoms::getIfExists(display, "_NET_SUPPORTED");
    if (check == None || supported == None)
        return false;
    const auto checkWindow = windowNamedBy(display, root, check);
    if (checkWindow == 0 || windowNamedBy(display, checkWindow, check) != checkWindow)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const GetXProperty atoms(display, root, supported, 0, 4096, false, XA_ATOM);
    if (!atoms.success || atoms.actualFormat != 32)
        return false;
    const auto* first = reinterpret_cast<const unsigned long*>(atoms.data);
    return std::find(first, first + atoms.numItems, (unsigned long) request) != first + atoms.numItems;
}

// _NET_FRAME_EXTENTS holds left, right, top and bottom.
std::optional<juce::BorderSize<int>> readFrameExtents(::Display* display, ::Window window, ::Atom extents)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const GetXProperty property(display, window, extents, 0, 4, false, XA_CARDINAL);
    if (!property.success || property.actualFormat != 32 || property.numItems != 4)
        return {};
    const auto* sizes = reinterpret_cast<const unsigned long*>(property.data);
    return juce::BorderSize<int>((int) sizes[2], (int) sizes[0], (int) sizes[3], (int) sizes[1]);
}
} // namespace

juce::BorderSize<int> requestFrameExtents(juce::Component& window, int timeoutMs)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    auto* peer = window.getPeer();
    if (display == nullptr || peer == nullptr)
        return {};
    auto* x = juce::X11Symbols::getInstance();
    const auto handle = (::Window) peer->getNativeHandle();

    ::Window root = 0;
    ::Atom request = None, extents = None;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        root = x->xDefaultRootWindow(display);
        request = x->xInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        extents = x->xInternAtom(display, "_NET_FRAME_EXTENTS", False);
    }
    if (!windowManagerAnswers(display, root, request))
        return {};

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XClientMessageEvent message{};
        message.type = ClientMessage;
        message.display = display;
        message.window = handle;
        message.message_type = request;
        message.format = 32;
        x->xSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                      reinterpret_cast<XEvent*>(&message));
        x->xFlush(display);
    }

    // The answer is a property change, which the toolkit's window reports on the connection: each wait ends
    // when something arrives, and the property is read again.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) std::max(0, timeoutMs);
    pollfd connection{x->xConnectionNumber(display), POLLIN, 0};
    for (;;)
    {
        if (const auto frame = readFrameExtents(display, handle, extents))
            return *frame;
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return {};
        poll(&connection, 1, (int) std::min<juce::uint32>(deadline - now, 50));
    }
}
} // namespace platform
