#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace platform
{
// The message thread's loops. They sleep in poll() on the descriptors the toolkit watches (the X connection,
// its posted-message socket and its timer descriptor) until one of them is ready, where the
// toolkit's modal loop wakes every millisecond to look. Before each sleep they hand out the X events that
// Xlib has already read off the connection during some request: poll() cannot see those, and the
// toolkit's own loops leave them waiting until more input arrives.

// Hands out what is ready; when nothing is, waits for it up to timeoutMs (-1: as long as it takes).
// True when something was handed out.
bool dispatchNextEvents(int timeoutMs);

// In place of Component::runModalLoop: enters the component's modal state when it is not modal yet (it shows and
// takes the keyboard; whenShown then runs), runs until that state ends and returns its result (0 when the program is
// asked to quit first). While another program's window has the keyboard (the dialog opened by itself while the user
// typed there), the dialog shows without taking it, and its controls take the program's focus alone until the user
// gives the dialog the keyboard (a click). However the state ended (a button, a key, the window manager's close), the
// keyboard then goes back to the component that had it before the state was entered, or, when none had, to the window
// the dialog opened over, also when no window manager does so; a component disabled while the dialog ran (a button
// whose command it disabled) takes the keyboard back once enabled again. The window events that come after the state
// has ended are handed out once this has returned, by the loop it returns to; the keys among them that the X server
// sent to the dialog's window, which had the keyboard until then, go to the window that has it now. A key or close
// request handed to the dialog holds the events behind it until the messages it posted (a button's click) have come,
// so the keys typed after the one that ends the dialog never reach the dialog.
int runModalLoop(juce::Component& component, const std::function<void()>& whenShown = {});

// The main loop, until the program is asked to quit.
void runMainLoop();

// In place of JUCEApplicationBase::main: creates the application through JUCEApplicationBase::createInstance,
// starts it, runs the main loop above and shuts the application down; returns its exit code.
int runApplication(int argc, const char* argv[]);
} // namespace platform
