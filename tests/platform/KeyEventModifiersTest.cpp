// Key events as the toolkit's window hands them on: with the modifier keys that the X server says are held.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// After the test framework: the X headers define words it uses.
#include <X11/Xlib.h>
#include <X11/keysym.h>
// Xlib's number of the event, which would hide the toolkit's class of the name.
#undef KeyPress

#include <cstdlib>

// The toolkit follows the modifier keys by their presses and releases, so one whose release went elsewhere (to the
// window manager during Alt+F4, to a window that has gone) stayed held for good: Ctrl+N came as Ctrl+Alt+N.
// The next key event tells the truth.
TEST(KeyEvents, EachKeyTakesTheModifiersTheServerSaysAreHeld)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    struct KeyTarget : juce::Component
    {
        juce::Array<juce::KeyPress> presses;
        bool keyPressed(const juce::KeyPress& key) override
        {
            presses.add(key);
            return true;
        }
    } target;
    // Never shown: the events go to its window all the same, and tests beside this one that click on the shared
    // display do not meet it.
    target.setBounds(0, 0, 20, 20);
    target.addToDesktop(0);
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);

    struct Case
    {
        const char* name;
        int takenAsHeld;
        unsigned int heldOnTheServer;
        int expected;
    };
    const Case cases[] = {
        {"Alt released elsewhere", juce::ModifierKeys::altModifier, ControlMask, juce::ModifierKeys::ctrlModifier},
        {"Shift pressed elsewhere", 0, ShiftMask, juce::ModifierKeys::shiftModifier},
        {"Alt still held", juce::ModifierKeys::altModifier, Mod1Mask | ControlMask,
         juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier},
    };
    Display* input = XOpenDisplay(nullptr);
    ASSERT_NE(input, nullptr);
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        target.presses.clear();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(entry.takenAsHeld);
        // A key event as the server sends it to the window that has the keyboard.
        XEvent event{};
        event.xkey.type = 2; // KeyPress
        event.xkey.display = input;
        event.xkey.window = (::Window) peer->getNativeHandle();
        event.xkey.root = DefaultRootWindow(input);
        event.xkey.state = entry.heldOnTheServer;
        event.xkey.keycode = XKeysymToKeycode(input, XK_n);
        event.xkey.same_screen = True;
        XSendEvent(input, event.xkey.window, False, KeyPressMask, &event);
        XSync(input, False);
        ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !target.presses.isEmpty(); }));
        EXPECT_EQ(juce::CharacterFunctions::toLowerCase((juce::juce_wchar) target.presses[0].getKeyCode()), 'n');
        EXPECT_EQ(target.presses[0].getModifiers().getRawFlags(), entry.expected);
    }
    XCloseDisplay(input);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}
