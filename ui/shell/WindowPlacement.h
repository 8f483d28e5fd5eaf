#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The usable areas of the screens, the main screen first.
juce::Array<juce::Rectangle<int>> getScreenAreas();

// A stored window rectangle (the client area, its frame outside it) brought onto the screens. It stays
// where it is while its title bar can be grabbed on one screen and at least half of it shows; otherwise it
// moves, keeping its size, onto the screen it overlaps most (the main one when none) with its title bar
// on that screen.
juce::Rectangle<int> bringOntoScreens(juce::Rectangle<int> bounds, const juce::Array<juce::Rectangle<int>>& screens,
                                      juce::BorderSize<int> frame);

// The frame the window manager will put around a window that is on the desktop with its native title bar
// but not shown yet; empty without a window manager (or one that does not tell). The window's place needs no
// frame (the window manager frames a window where its client area is), only the judgement of whether its title
// bar can be reached.
juce::BorderSize<int> askForFrame(juce::Component& window);
} // namespace ui
