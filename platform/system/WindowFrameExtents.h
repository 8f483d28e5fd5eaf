#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
// The frame the window manager will draw around a top-level window that is on the desktop but not shown
// yet: asked of the window manager (_NET_REQUEST_FRAME_EXTENTS) and waited for at most timeoutMs. Empty
// without an X display, without a window manager, with one that does not offer the request, or when its
// answer did not come in time. Call once the window has its title bar, type and size hints: they decide
// the frame.
juce::BorderSize<int> requestFrameExtents(juce::Component& window, int timeoutMs);
} // namespace platform
