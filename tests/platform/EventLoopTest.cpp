#include <gtest/gtest.h>

// Reaches the toolkit's X connection, to put it in the state its timers leave it in (after the test
// framework: the X headers define words it uses).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/loop/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

struct ClickTarget : juce::Component
{
    int presses = 0;
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
};

// True when a button press on the window waits in Xlib's queue; the queue is left as it is.
bool isPressWaiting(::Display* display, ::Window window)
{
    struct Search
    {
        ::Window window;
        bool found = false;
    } search{window, false};
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent event;
    XCheckIfEvent(
        display, &event,
        [](::Display*, XEvent* queued, XPointer argument) -> Bool
        {
            auto& wanted = *reinterpret_cast<Search*>(argument);
            if (queued->type == ButtonPress && queued->xbutton.window == wanted.window)
                wanted.found = true;
            return False; // looked at, never taken
        },
        reinterpret_cast<XPointer>(&search));
    return search.found;
}

struct KeyWindow : juce::Component
{
    std::function<void(const juce::KeyPress&)> onKey;
    bool keyPressed(const juce::KeyPress& key) override
    {
        onKey(key);
        return true;
    }
};

// A key event as the server sends it to the window that has the keyboard.
void sendKey(::Display* input, juce::Component& window, KeySym symbol)
{
    XEvent key{};
    key.xkey.type = 2; // KeyPress
    key.xkey.display = input;
    key.xkey.window = (::Window) window.getPeer()->getNativeHandle();
    key.xkey.root = DefaultRootWindow(input);
    key.xkey.keycode = XKeysymToKeycode(input, symbol);
    key.xkey.same_screen = True;
    XSendEvent(input, key.xkey.window, False, KeyPressMask, &key);
}

// A window with a dialog over it, the dialog not yet shown (its modal loop shows it).
void showDialogAbove(juce::Component& below, KeyWindow& dialog)
{
    below.setBounds(100, 100, 200, 120);
    below.addToDesktop(0);
    below.setVisible(true);
    dialog.setBounds(150, 150, 100, 60);
    dialog.addToDesktop(0);
}

// Escape to the dialog, then a key to the window the server gives it to, both waiting for the loop at once.
void escapeThenType(::Display* input, KeyWindow& dialog, KeyWindow& nextKeyWindow)
{
    sendKey(input, dialog, XK_Escape);
    sendKey(input, nextKeyWindow, XK_n);
    XSync(input, False);
}

bool dispatchUntil(const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
        platform::dispatchNextEvents(20);
    return condition();
}

// Gives the control the toolkit's keyboard focus and its window the X server's.
bool giveKeyboardFocus(juce::Component& control)
{
    return dispatchUntil(
        [&]
        {
            auto* peer = control.getPeer();
            if (peer == nullptr)
                return false;
            if (!peer->isFocused())
                peer->grabFocus();
            else if (!control.hasKeyboardFocus(false))
                control.grabKeyboardFocus();
            return peer->isFocused() && control.hasKeyboardFocus(false);
        });
}

// Hands out what has come, the window events Xlib has read already among them, until nothing more comes for a while
// (a timer that runs on and on only bounds it).
void drainWindowEvents()
{
    for (int turn = 0; turn < 100 && platform::dispatchNextEvents(50); ++turn)
    {
    }
}

// A control that takes the keyboard and counts the times it is told it lost it.
struct Field : juce::Component
{
    Field() { setWantsKeyboardFocus(true); }
    void focusLost(FocusChangeType) override { ++losses; }
    int losses = 0;
};

// A window with two such controls, on the desktop: shown, or left for a modal loop to show.
struct FocusWindow : juce::TopLevelWindow
{
    explicit FocusWindow(juce::Rectangle<int> bounds = {100, 100, 200, 120}, bool shown = true)
        : juce::TopLevelWindow("Focus", true)
    {
        table.setBounds(10, 10, 80, 20);
        editor.setBounds(10, 40, 80, 20);
        addAndMakeVisible(table);
        addAndMakeVisible(editor);
        setBounds(bounds);
        setVisible(shown);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    Field table, editor;
};
// Another program's connection to the tests' X server, which takes the keyboard: its windows go with it. It may play
// the window manager's part on the root window, and puts back what stood there.
struct AnotherProgram
{
    AnotherProgram() : display(XOpenDisplay(nullptr)) {}

    ~AnotherProgram()
    {
        if (display == nullptr)
            return;
        if (playedTheWindowManager)
        {
            if (formerCheck != None)
                setCheck(formerCheck);
            else
                XDeleteProperty(display, DefaultRootWindow(display), checkAtom());
        }
        XCloseDisplay(display);
    }

    ::Window createWindow(int x, int y, unsigned int size)
    {
        const auto window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, size, size, 0, 0, 0);
        XMapWindow(display, window);
        return window;
    }

    // The root window names this one as the window manager's own (_NET_SUPPORTING_WM_CHECK).
    void playTheWindowManager(::Window own)
    {
        if (!playedTheWindowManager)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, DefaultRootWindow(display), checkAtom(), 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) == Success
                && data != nullptr && format == 32 && count == 1)
                formerCheck = *reinterpret_cast<const ::Window*>(data);
            if (data != nullptr)
                XFree(data);
            playedTheWindowManager = true;
        }
        setCheck(own);
    }

    Display* const display;

private:
    Atom checkAtom() { return XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False); }

    void setCheck(::Window window)
    {
        XChangeProperty(display, DefaultRootWindow(display), checkAtom(), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&window), 1);
        XSync(display, False);
    }

    bool playedTheWindowManager = false;
    ::Window formerCheck = None;
};
} // namespace

// Requests the toolkit makes on its X connection outside the connection's own handler read every event that
// has arrived off the socket into Xlib: closing a window waits for the server (XSync), the pointer watch asks
// for the pointer, a drawn image is checked for completion. Waiting on the socket then sleeps through those
// events until further input comes. So a window manager's close request that arrived while the transfer
// dialog was closing waited for the next key press.
TEST(EventLoop, HandsOutEventsThatXlibHasAlreadyRead)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";

    ClickTarget target;
    target.setBounds(100, 100, 200, 120);
    target.addToDesktop(0);
    target.setVisible(true);
    juce::Component dialog;
    dialog.setBounds(400, 100, 100, 100);
    dialog.addToDesktop(0);
    dialog.setVisible(true);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE(display, nullptr);
    auto* x11 = juce::X11Symbols::getInstance();
    // Mapped: the server then has sent every event of the mapping before it answers the question.
    const auto mapped = [&](juce::Component& component) {
        XWindowAttributes attributes{};
        return component.getPeer() != nullptr
               && x11->xGetWindowAttributes(display, (::Window) component.getPeer()->getNativeHandle(), &attributes)
                      != 0
               && attributes.map_state == IsViewable;
    };
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return mapped(target) && mapped(dialog); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    const auto targetWindow = (::Window) target.getPeer()->getNativeHandle();

    // The display is shared with other tests: their windows and their pointer may take a click meant for the
    // target. The click is made again until its press is one of the events waiting in Xlib.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs;
    bool pressWaiting = false;
    while (!pressWaiting && juce::Time::getMillisecondCounter() < end)
    {
        if (!dialog.isOnDesktop())
        {
            dialog.addToDesktop(0);
            dialog.setVisible(true);
            ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return mapped(dialog); }));
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
        target.presses = 0;

        // A click from another client, as a user's.
        Display* input = XOpenDisplay(nullptr);
        ASSERT_NE(input, nullptr);
        const auto centre = target.getScreenBounds().getCentre();
        XTestFakeMotionEvent(input, DefaultScreen(input), centre.x, centre.y, 0);
        XTestFakeButtonEvent(input, 1, True, 0);
        XTestFakeButtonEvent(input, 1, False, 0);
        XSync(input, False); // the server has made the events for the toolkit's connection
        XCloseDisplay(input);

        // The dialog closes before the loop has looked at the connection: the events wait in Xlib, not on the
        // socket (unless another client's came meanwhile).
        dialog.removeFromDesktop();
        pollfd socket{x11->xConnectionNumber(display), POLLIN, 0};
        pressWaiting = poll(&socket, 1, 0) == 0 && isPressWaiting(display, targetWindow);
        if (!pressWaiting)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    ASSERT_TRUE(pressWaiting) << "no click reached the target while nothing more came on the socket";

    EXPECT_TRUE(dispatchUntil([&] { return target.presses > 0; }));
    EXPECT_EQ(target.presses, 1);
}

// A key ends a dialog (its Escape; the window manager's close is alike) and the user types on at once into the
// window below: both keys come together. The second is handed out once the dialog's loop has returned; inside it,
// where the program still counted the dialog as open, it was taken for a key typed during the dialog and dropped.
TEST(EventLoop, KeysTypedAfterADialogEndedWaitUntilItsLoopHasReturned)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";

    bool loopReturned = false;
    std::vector<bool> keysAfterTheLoop;
    KeyWindow below, dialog;
    below.onKey = [&](const juce::KeyPress&) { keysAfterTheLoop.push_back(loopReturned); };
    dialog.onKey = [&](const juce::KeyPress& key)
    {
        if (key.isKeyCode(juce::KeyPress::escapeKey))
            dialog.setVisible(false);
        else
            keysAfterTheLoop.push_back(loopReturned);
    };
    showDialogAbove(below, dialog);
    Display* input = XOpenDisplay(nullptr);
    ASSERT_NE(input, nullptr);
    platform::runModalLoop(dialog,
                           [&]
                           {
                               escapeThenType(input, dialog, below);
                           });
    loopReturned = true;
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return !keysAfterTheLoop.empty(); }));
    EXPECT_EQ(keysAfterTheLoop, std::vector<bool>{true});
    XCloseDisplay(input);
}

// The user types on right after the key that ends a dialog, faster than the program answers: the X server sends the
// next key to the dialog's window as well, which has the keyboard until the loop hands it back. Escape may end the
// dialog at once (the window's own close) or through a message it posts (a Cancel button pressed by the key, whose
// click comes as a message). Either way the next key reaches the window below once the loop has returned: before,
// it was handed to the dialog while it was still open (after a posted close), or it waited for a window that had
// gone by then, and was lost.
TEST(EventLoop, KeysTypedIntoADialogAsItEndsGoToTheWindowBelow)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";

    for (const bool closedByMessage : {true, false})
    {
        SCOPED_TRACE(closedByMessage ? "closed by a posted click" : "closed at once");
        bool loopReturned = false;
        std::vector<bool> keysBelow;
        int keysInDialog = 0;
        // The window the dialog opens over is a window of the program's kind, which the keyboard goes back to.
        struct MainWindow : juce::TopLevelWindow
        {
            MainWindow() : juce::TopLevelWindow("Main", false) {}
            std::function<void()> onKey;
            bool keyPressed(const juce::KeyPress&) override
            {
                onKey();
                return true;
            }
        } below;
        KeyWindow dialog;
        below.onKey = [&] { keysBelow.push_back(loopReturned); };
        dialog.onKey = [&](const juce::KeyPress& key)
        {
            if (!key.isKeyCode(juce::KeyPress::escapeKey))
                ++keysInDialog;
            else if (closedByMessage)
                juce::MessageManager::callAsync([&] { dialog.exitModalState(0); });
            else
                dialog.exitModalState(0);
        };
        showDialogAbove(below, dialog);
        Display* input = XOpenDisplay(nullptr);
        ASSERT_NE(input, nullptr);
        platform::runModalLoop(dialog, [&] { escapeThenType(input, dialog, dialog); });
        loopReturned = true;
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return !keysBelow.empty() || keysInDialog > 0; }));
        EXPECT_EQ(keysBelow, std::vector<bool>{true});
        EXPECT_EQ(keysInDialog, 0);
        XCloseDisplay(input);
    }
}

// A dialog that ends before the program has seen it take the keyboard (the window manager gave it the keyboard, and
// the transfer under it closed itself at once): the toolkit still counts the control below as focused, and the X
// server's keyboard must go back to the window below all the same. Before, it stayed with the dialog's window, and
// went nowhere once that had gone. Where the user has gone on to another program's window meanwhile, it stays there:
// what is typed there is not meant for this program. Also when the dialog took the keyboard itself, so that the field
// has to be given it again: it is, within the program alone (before, its window took the server's keyboard from the
// other program with it). A window manager's own window, where it puts the keyboard when no window is to have it,
// is nobody's: the keyboard comes back.
TEST(EventLoop, TheKeyboardGoesBackFromADialogButStaysWithAnotherProgram)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";

    enum class Keyboard
    {
        inTheDialog,
        withAnotherProgram,
        withTheWindowManager
    };
    const struct
    {
        const char* name;
        bool dialogTookIt; // as the program's dialogs do, else the window manager gave it
        Keyboard atTheEnd;
    } cases[] = {
        {"the keyboard in the dialog", false, Keyboard::inTheDialog},
        {"the keyboard in another program's window", false, Keyboard::withAnotherProgram},
        {"the keyboard in another program's window, after the dialog's", true, Keyboard::withAnotherProgram},
        {"the keyboard with the window manager's own window", true, Keyboard::withTheWindowManager},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        struct MainWindow : juce::TopLevelWindow
        {
            MainWindow() : juce::TopLevelWindow("Main", false)
            {
                field.setWantsKeyboardFocus(true);
                field.setBounds(10, 10, 50, 20);
                addAndMakeVisible(field);
            }
            void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
            juce::Component field;
        } below;
        KeyWindow dialog;
        showDialogAbove(below, dialog);
        auto* peer = below.getPeer();
        ASSERT_NE(peer, nullptr);
        // The field has the keyboard, the server's too.
        ASSERT_TRUE(giveKeyboardFocus(below.field));

        // The window manager with a window of its own, and another program with one.
        AnotherProgram another;
        Display* const others = another.display;
        ASSERT_NE(others, nullptr);
        const auto otherWindow = another.createWindow(500, 500, 20);
        const auto managersWindow = another.createWindow(-100, -100, 1);
        if (c.atTheEnd == Keyboard::withTheWindowManager)
            another.playTheWindowManager(managersWindow);
        XSync(others, False);
        dialog.setVisible(true);
        dialog.enterModalState(false);
        const auto dialogWindow = (::Window) dialog.getPeer()->getNativeHandle();
        // Only a mapped window can be given the keyboard.
        ASSERT_TRUE(testsupport::runMessageLoopUntil(
            [&]
            {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(others, dialogWindow, &attributes) != 0
                       && attributes.map_state == IsViewable;
            }));
        juce::MessageManager::callAsync(
            [&]
            {
                if (c.dialogTookIt)
                {
                    dialog.setWantsKeyboardFocus(true);
                    dialog.grabKeyboardFocus();
                }
                else
                    XSetInputFocus(others, dialogWindow, RevertToParent, CurrentTime);
                if (c.atTheEnd != Keyboard::inTheDialog)
                    XSetInputFocus(others,
                                   c.atTheEnd == Keyboard::withAnotherProgram ? otherWindow : managersWindow,
                                   RevertToParent, CurrentTime);
                XSync(others, False);
                dialog.exitModalState(0);
            });
        platform::runModalLoop(dialog);

        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(others, &focused, &revert);
        EXPECT_EQ(focused,
                  c.atTheEnd == Keyboard::withAnotherProgram ? otherWindow : (::Window) peer->getNativeHandle());
        EXPECT_TRUE(below.field.hasKeyboardFocus(false));
    }
}

// A dialog that opens by itself (a receive at start, after the search) while the user types in another program's
// window leaves the keyboard there, and tells a window manager not to give it the dialog as it maps
// (_NET_WM_USER_TIME 0): its controls take the program's focus alone, at once and later (the OK that a transfer's
// report shows). A click on the dialog gives it the keyboard, and its controls take it as usual then. A dialog that
// ends before the user came to it leaves the keyboard with the other program too. Opened while a window of ours
// has the keyboard, the dialog takes it as it always did.
TEST(EventLoop, ADialogOpenedWhileAnotherProgramHasTheKeyboardTakesItOnlyWhenClicked)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";

    const struct
    {
        const char* name;
        bool elsewhereAtOpen;
        bool clicked;
    } cases[] = {
        {"the keyboard in our window", false, false},
        {"the keyboard in another program's window, the dialog ends by itself", true, false},
        {"the keyboard in another program's window, then the user clicks the dialog", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FocusWindow below;
        FocusWindow dialog({150, 150, 100, 80}, false);
        ASSERT_TRUE(giveKeyboardFocus(below.table));

        AnotherProgram another;
        Display* const others = another.display;
        ASSERT_NE(others, nullptr);
        const auto otherWindow = another.createWindow(500, 500, 20);
        XSync(others, False);
        if (c.elsewhereAtOpen)
            ASSERT_TRUE(dispatchUntil(
                [&]
                {
                    XSetInputFocus(others, otherWindow, RevertToParent, CurrentTime);
                    XSync(others, False);
                    return !below.getPeer()->isFocused();
                }));
        const auto serverFocus = [&]
        {
            ::Window focused = 0;
            int revert = 0;
            XGetInputFocus(others, &focused, &revert);
            return focused;
        };

        ::Window atOpen = 0, afterALaterControl = 0, afterTheClick = 0;
        std::vector<unsigned long> userTime;
        bool editorFocused = false, tableFocusedAfterTheClick = false;
        juce::MessageManager::callAsync(
            [&]
            {
                auto* peer = dialog.getPeer();
                const auto dialogWindow = (::Window) peer->getNativeHandle();
                // The toolkit's connection has sent its requests once it has an answer.
                peer->isFocused();
                atOpen = serverFocus();
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(others, dialogWindow, XInternAtom(others, "_NET_WM_USER_TIME", False), 0, 1,
                                       False, XA_CARDINAL, &type, &format, &count, &after, &data)
                        == Success
                    && data != nullptr)
                {
                    if (type == XA_CARDINAL && format == 32 && count == 1)
                        userTime.push_back(*reinterpret_cast<unsigned long*>(data));
                    XFree(data);
                }

                dialog.editor.grabKeyboardFocus();
                peer->isFocused();
                afterALaterControl = serverFocus();
                editorFocused = dialog.editor.hasKeyboardFocus(false);

                if (c.clicked)
                {
                    const auto point = dialog.getScreenPosition() + juce::Point<int>(3, 3);
                    XTestFakeMotionEvent(others, DefaultScreen(others), point.x, point.y, 0);
                    XTestFakeButtonEvent(others, 1, True, 0);
                    XTestFakeButtonEvent(others, 1, False, 0);
                    XSync(others, False);
                    dispatchUntil([&] { return peer->isFocused(); });
                    dialog.table.grabKeyboardFocus();
                    peer->isFocused();
                    afterTheClick = serverFocus();
                    tableFocusedAfterTheClick = dialog.table.hasKeyboardFocus(false);
                }
                dialog.exitModalState(0);
            });
        platform::runModalLoop(dialog, [&] { dialog.table.grabKeyboardFocus(); });

        const auto dialogWindow = (::Window) dialog.getPeer()->getNativeHandle();
        EXPECT_EQ(atOpen, c.elsewhereAtOpen ? otherWindow : dialogWindow);
        EXPECT_EQ(userTime, c.elsewhereAtOpen ? std::vector<unsigned long>{0} : std::vector<unsigned long>{});
        EXPECT_EQ(afterALaterControl, c.elsewhereAtOpen ? otherWindow : dialogWindow);
        EXPECT_TRUE(editorFocused);
        if (c.clicked)
        {
            EXPECT_EQ(afterTheClick, dialogWindow);
            EXPECT_TRUE(tableFocusedAfterTheClick);
        }
        // Back where the keyboard was when the dialog ended.
        below.getPeer()->isFocused();
        EXPECT_EQ(serverFocus(),
                  c.elsewhereAtOpen && !c.clicked ? otherWindow : (::Window) below.getPeer()->getNativeHandle());
        EXPECT_TRUE(below.table.hasKeyboardFocus(false));
    }
}

// The toolkit's focus when a window gets the X keyboard (platform/juce/patches/17-...). After a dialog the program
// gives the keyboard back itself (to a name editor the user opens at once, say) before the window's own focus event
// has come. When it comes, the editor keeps the keyboard. Before, the toolkit gave it to the table, which had it when
// the window last lost the keyboard, without telling the editor: the editor stayed open while the keys typed into it
// went to the table.
TEST(EventLoop, AComponentFocusedBeforeItsWindowsFocusEventKeepsTheKeyboard)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";

    FocusWindow window;
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    // The table has the keyboard, and the window the server's.
    ASSERT_TRUE(giveKeyboardFocus(window.table));
    drainWindowEvents();

    // The window loses the server's keyboard (to a dialog), and the table loses the keyboard with it.
    Display* windowManager = XOpenDisplay(nullptr);
    ASSERT_NE(windowManager, nullptr);
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            XSetInputFocus(windowManager, None, RevertToParent, CurrentTime);
            XSync(windowManager, False);
            return !window.table.hasKeyboardFocus(false);
        }));
    drainWindowEvents();

    // The dialog has gone: the program hands the keyboard back and the user opens the editor, all before the
    // window's focus event is handled.
    peer->grabFocus();
    window.editor.grabKeyboardFocus();
    ASSERT_TRUE(window.editor.hasKeyboardFocus(false));
    drainWindowEvents();
    EXPECT_TRUE(window.editor.hasKeyboardFocus(false));
    EXPECT_EQ(window.editor.losses, 0);
    XCloseDisplay(windowManager);
}

// What ran a dialog tells of its end by messages posted after its loop has returned (the program's modal state,
// which then has the command buttons refreshed by another message), and the user clicks on such a button at once:
// the click comes after those messages, so the button is found enabled again. Before, the events held during the
// dialog's end were handed out by a message posted as the loop returned, ahead of those messages.
TEST(EventLoop, WindowEventsAfterADialogComeAfterTheMessagesPostedAsItEnded)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";

    bool dialogEndTold = false;
    std::vector<bool> toldWhenKeyCame;
    KeyWindow below, dialog;
    below.onKey = [&](const juce::KeyPress&) { toldWhenKeyCame.push_back(dialogEndTold); };
    dialog.onKey = [&](const juce::KeyPress& key)
    {
        if (key.isKeyCode(juce::KeyPress::escapeKey))
            dialog.exitModalState(0);
    };
    showDialogAbove(below, dialog);
    Display* input = XOpenDisplay(nullptr);
    ASSERT_NE(input, nullptr);
    bool ended = false;
    // Run from a message, as a command from the menu is.
    juce::MessageManager::callAsync(
        [&]
        {
            platform::runModalLoop(dialog,
                                   [&]
                                   {
                                       escapeThenType(input, dialog, below);
                                   });
            juce::MessageManager::callAsync(
                [&] { juce::MessageManager::callAsync([&] { dialogEndTold = true; }); });
            ended = true;
        });
    EXPECT_TRUE(dispatchUntil([&] { return ended && !toldWhenKeyCame.empty(); }));
    EXPECT_EQ(toldWhenKeyCame, std::vector<bool>{true});
    XCloseDisplay(input);
}

TEST(EventLoop, ModalLoopReturnsTheResultItsStateEndedWith)
{
    // Off the screen, so without the keyboard focus.
    juce::Component dialog;
    dialog.enterModalState(false);
    juce::Timer::callAfterDelay(50, [&] { dialog.exitModalState(7); });
    EXPECT_EQ(platform::runModalLoop(dialog), 7);
    EXPECT_FALSE(dialog.isCurrentlyModal(false));

    dialog.enterModalState(false);
    juce::Timer::callAfterDelay(50, [&] { dialog.exitModalState(3); });
    EXPECT_EQ(platform::runModalLoop(dialog), 3);
}

TEST(EventLoop, NestedModalLoopsEndInnermostFirst)
{
    juce::Component outer, inner;
    std::vector<int> ended;
    outer.enterModalState(false);
    juce::Timer::callAfterDelay(20, [&] {
        inner.enterModalState(false);
        juce::Timer::callAfterDelay(20, [&] { inner.exitModalState(2); });
        ended.push_back(platform::runModalLoop(inner));
        outer.exitModalState(1);
    });
    ended.push_back(platform::runModalLoop(outer));
    EXPECT_EQ(ended, (std::vector<int>{2, 1}));
}

// A dialog waiting for the user costs nothing: the loop sleeps in poll() until something is to be done, where
// the toolkit's loop wakes every millisecond to look.
TEST(EventLoop, IdleModalLoopSleeps)
{
    juce::Component dialog;
    dialog.enterModalState(false);
    const juce::File thread("/proc/self/task/" + juce::String((int) ::syscall(SYS_gettid)));
    std::atomic<bool> slept{false};
    std::thread watcher([&] {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs;
        while (!slept && juce::Time::getMillisecondCounter() < end)
        {
            slept = testsupport::sleepsInPollWithoutDeadline(thread);
            juce::Thread::sleep(2);
        }
        juce::MessageManager::callAsync([&] { dialog.exitModalState(0); });
    });
    platform::runModalLoop(dialog);
    watcher.join();
    EXPECT_TRUE(slept);
}

// The toolkit's timers are called by the loop when their descriptor fires, with no thread between; once none
// runs the descriptor is disarmed, so the loop sleeps without a deadline.
TEST(EventLoop, TimersAreCalledFromTheLoopAndRestWhenStopped)
{
    struct Ticking : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } ticking;
    bool delayed = false;
    juce::Timer::callAfterDelay(5, [&] { delayed = true; });
    ticking.startTimer(5);
    EXPECT_TRUE(dispatchUntil([&] { return delayed && ticking.ticks >= 3; }));
    EXPECT_FALSE(testsupport::hasNoTimerArmed((int) ::getpid()));
    ticking.stopTimer();
    EXPECT_TRUE(dispatchUntil([] { return testsupport::hasNoTimerArmed((int) ::getpid()); }));
}

// A button its command flashes keeps a timer running until it has drawn the flash. A command that runs a
// dialog disables the buttons first, and they draw no flash while disabled: the timer stops instead of waking
// the program ten times a second for as long as the dialog is open.
TEST(EventLoop, ADisabledButtonStopsItsFlashTimer)
{
    juce::TextButton button("Receive");
    bool clicked = false;
    button.onClick = [&] { clicked = true; };
    button.triggerClick(); // flashes it when the click is handed out
    ASSERT_TRUE(dispatchUntil([&] { return clicked; }));
    button.setEnabled(false);
    EXPECT_TRUE(dispatchUntil([] { return testsupport::hasNoTimerArmed((int) ::getpid()); }));
}
