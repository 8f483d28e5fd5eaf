// Reaches the toolkit's X connection the way its own optional modules do.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/loop/EventLoop.h"

#include "platform/system/DialogWindowHints.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <poll.h>

// Where the toolkit keeps the command line that JUCEApplicationBase::getCommandLineParameters reads, what its
// X connection asks before each event it hands out (platform/juce/patches/16-...), and what a component given the
// keyboard asks before its window asks the X server for it (18-...).
namespace juce
{
extern const char* const* juce_argv;
extern int juce_argc;
extern bool (*juce_windowEventsHeld)();
extern bool (*juce_serverKeyboardWithheld)();
} // namespace juce

namespace platform
{
namespace
{
// The toolkit's X connection; null before its first window, or without an X server.
::Display* toolkitDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

// Sends what Xlib has buffered (nothing would ever answer requests left there), then tells whether Xlib holds
// events: read already during an earlier request, or on the socket now.
bool xEventsWaiting(::Display* display)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAfterFlush) > 0;
}

// The components of the modal loops that run, the innermost last.
std::vector<juce::Component::SafePointer<juce::Component>>& runningModalLoops()
{
    static std::vector<juce::Component::SafePointer<juce::Component>> loops;
    return loops;
}

// Set while messages posted to let held window events go have not all come (see holdUntilPostedMessagesHandled).
int releasesPending = 0;
// Set once the toolkit has handed a key press or a window manager's request to a running dialog: the events after
// it wait for what that posted.
bool dialogInputHandedOut = false;
// How many calls of dispatchNextEvents are running: then one of our loops hands the held events out.
int dispatchDepth = 0;

// Once the innermost loop's component has left its modal state, the loop waits only for the message that brings
// the state's result. The window events that came after the state ended (the keys typed into the window below
// the closed dialog) wait until the loop has returned, and until the messages posted meanwhile have been handled:
// handed out inside it, they were taken for keys typed during the dialog.
// They cannot starve: messages are never held, and every hold ends with one. The loop's result is a message the modal
// manager posts once the state has ended (also when the component was deleted); each release is a message posted
// behind a finite queue, and what that queue posts in turn comes after it. Where no loop of ours runs then, the
// release hands the events out itself.
bool windowEventsHeld()
{
    if (releasesPending > 0)
        return true;
    const auto& loops = runningModalLoops();
    return !loops.empty() && (loops.back() == nullptr || !loops.back()->isCurrentlyModal(false));
}

void handOutWindowEvents(::Display* display)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
        juce::X11Symbols::getInstance()->xConnectionNumber(display));
}

// Holds the window events until the messages posted by now have been handled, and what those post in turn before
// the loop looks at the X connection again: the loop hands messages out before window events. Should the loop
// that runs then be the toolkit's own, which looks at the connection only, the message hands them out itself.
void holdUntilPostedMessagesHandled()
{
    ++releasesPending;
    juce::MessageManager::callAsync(
        []
        {
            --releasesPending;
            if (releasesPending > 0 || dispatchDepth > 0)
                return; // one of our loops hands them out after this turn's messages
            if (auto* display = toolkitDisplay(); display != nullptr && xEventsWaiting(display))
                handOutWindowEvents(display);
        });
}

// The window manager's own window, which it gives the keyboard when no window is to have it (openbox does).
bool isWindowManagersOwn(::Display* display, ::Window window)
{
    const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists(display, "_NET_SUPPORTING_WM_CHECK");
    if (atom == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty property(
        display, juce::X11Symbols::getInstance()->xDefaultRootWindow(display), atom, 0, 1, false, XA_WINDOW);
    return property.success && property.actualFormat == 32 && property.numItems == 1
           && *reinterpret_cast<const ::Window*>(property.data) == window;
}

// The X server's keyboard is with a window of this program (the dialog's, say) or with none, as the server says now
// (a peer's isFocused asks it too): the program may take it. With another program's window, where the user went
// while a dialog closed itself, it must stay: keys typed there are not meant for us.
bool keyboardIsOursOrNobodys()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (juce::ComponentPeer::getPeer(i)->isFocused())
            return true;
    auto* display = toolkitDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    ::Window focus = None;
    int revert = 0;
    x11->xGetInputFocus(display, &focus, &revert);
    return focus == None || focus == PointerRoot || focus == x11->xDefaultRootWindow(display)
           || isWindowManagersOwn(display, focus);
}

// Set while the keyboard goes back after a dialog, or a dialog opens, and the X server's keyboard may not be taken:
// the control takes the program's focus alone, and has the keys once the user comes to its window.
bool serverKeyboardWithheld = false;

void giveKeyboardBack(juce::Component& component, bool mayTakeServerKeyboard)
{
    const juce::ScopedValueSetter<bool> withheld(serverKeyboardWithheld, !mayTakeServerKeyboard);
    component.grabKeyboardFocus();
}

// X's KeyPress event type: the toolkit's class of that name hides X's.
constexpr int xKeyPress = 2;

// The component that had the keyboard before a dialog may be disabled when the dialog ends: a button whose command
// the dialog disabled, enabled again by the messages that the dialog's end posts. Until then the keyboard waits
// where the toolkit put it (the window's first control); the component takes it back once enabled, unless the
// keyboard has moved on, the user has pressed a key or a button, or another dialog has begun.
class KeyboardBackWhenEnabled : private juce::ComponentListener
{
public:
    static KeyboardBackWhenEnabled& get()
    {
        static auto* instance = new KeyboardBackWhenEnabled; // never deleted: it outlives every component
        return *instance;
    }

    void watch(juce::Component& component)
    {
        forget();
        target = &component;
        meanwhile = juce::Component::getCurrentlyFocusedComponent();
        component.addComponentListener(this);
    }

    void forget()
    {
        if (auto* component = target.getComponent())
            component->removeComponentListener(this);
        target = nullptr;
        meanwhile = nullptr;
    }

    bool isWatching() const noexcept { return target != nullptr; }

private:
    void componentEnablementChanged(juce::Component& component) override
    {
        if (!component.isEnabled())
            return;
        const bool unmoved = juce::Component::getCurrentlyFocusedComponent() == meanwhile.getComponent();
        forget();
        if (unmoved && component.isShowing() && !component.isCurrentlyBlockedByAnotherModalComponent())
            giveKeyboardBack(component, keyboardIsOursOrNobodys());
    }

    void componentBeingDeleted(juce::Component&) override { forget(); }

    juce::Component::SafePointer<juce::Component> target, meanwhile;
};

bool isDialogRunning()
{
    const auto& loops = runningModalLoops();
    return !loops.empty() && loops.back() != nullptr && loops.back()->isCurrentlyModal(false);
}

// What a component given the keyboard, or a window that shows, asks the toolkit first. While a dialog runs, the
// user may go to another program's window (a receive takes a while): what the dialog does then on its own (the
// report with its OK at a transfer's end) leaves the keyboard there.
bool toolkitMustWithholdServerKeyboard()
{
    return serverKeyboardWithheld || (isDialogRunning() && !keyboardIsOursOrNobodys());
}

// A window manager gives a window the keyboard as it maps, unless the window's _NET_WM_USER_TIME is 0 then (EWMH: the
// user has not asked for it). Left out when the user may have asked: the window manager decides as it always did.
void tellWindowManagerWhetherAsked(juce::Component& window, bool asked)
{
    auto* display = toolkitDisplay();
    auto* peer = window.getPeer();
    if (display == nullptr || peer == nullptr)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto userTime = juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_WM_USER_TIME");
    const auto handle = (::Window) peer->getNativeHandle();
    if (asked)
    {
        x11->xDeleteProperty(display, handle, userTime);
        return;
    }
    const long never = 0;
    x11->xChangeProperty(display, handle, userTime, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(&never), 1);
}

// What the toolkit's X callback asks before each event it would hand out. A key or a window manager's close that
// ends a dialog may do so only through a message it posts (a button pressed by Return, Escape or the close comes
// as a click message): the events behind it in the same read, the next keys the user typed, wait for that message,
// or they reach the dialog while it is still open and are lost there.
bool toolkitMustHoldWindowEvents()
{
    if (auto& keyboardBack = KeyboardBackWhenEnabled::get(); keyboardBack.isWatching() && !windowEventsHeld())
        if (auto* display = toolkitDisplay())
        {
            // The user acts: the keyboard stays where it is for the key or the click.
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            auto* x11 = juce::X11Symbols::getInstance();
            XEvent next;
            if (x11->xEventsQueued(display, QueuedAfterReading) > 0
                && (x11->xPeekEvent(display, &next), next.type == xKeyPress || next.type == ButtonPress))
                keyboardBack.forget();
        }
    if (dialogInputHandedOut)
    {
        dialogInputHandedOut = false;
        holdUntilPostedMessagesHandled();
        return true;
    }
    if (windowEventsHeld())
        return true;
    if (!isDialogRunning())
        return false;
    auto* display = toolkitDisplay();
    if (display == nullptr)
        return false;
    // The event the callback hands out next, unless this answers no.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    if (x11->xEventsQueued(display, QueuedAfterReading) > 0)
    {
        XEvent next;
        x11->xPeekEvent(display, &next);
        dialogInputHandedOut = next.type == xKeyPress || next.type == ClientMessage;
    }
    return false;
}

// The keys typed while a dialog ended went where the X server sent them: to the dialog's window, which had the
// keyboard until the loop handed it back. They are meant for the window that has it now. Once the server has
// handled the hand-back, every key it made before is in Xlib's queue; those of the dialog's window are given to
// the window the keyboard went back to.
void passKeysOn(::Window from, ::Window to)
{
    auto* display = toolkitDisplay();
    if (display == nullptr || from == 0 || to == 0 || from == to)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSync(display, False);
    std::vector<XEvent> queued;
    while (x11->xEventsQueued(display, QueuedAlready) > 0)
    {
        queued.emplace_back();
        x11->xNextEvent(display, &queued.back());
    }
    for (auto& event : queued)
        if ((event.type == xKeyPress || event.type == KeyRelease) && event.xkey.window == from)
        {
            event.xkey.window = to;
            event.xkey.subwindow = None;
        }
    // Put back at the head of the queue, the last first: the order stays.
    for (auto it = queued.rbegin(); it != queued.rend(); ++it)
        XPutBackEvent(display, &*it); // the toolkit does not load it
}

::Window nativeWindowOf(const juce::Component* component)
{
    auto* peer = component != nullptr ? component->getPeer() : nullptr;
    return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
}
} // namespace

bool dispatchNextEvents(int timeoutMs)
{
    ++dispatchDepth;
    const juce::ScopeGuard left{[] { --dispatchDepth; }};
    auto* display = toolkitDisplay();
    const int xConnection = display != nullptr ? juce::X11Symbols::getInstance()->xConnectionNumber(display) : -1;
    const bool held = windowEventsHeld();
    const bool xWaiting = display != nullptr && !held && xEventsWaiting(display);

    // The X connection comes last: the messages and timers that are due go before the window events of this turn.
    std::vector<pollfd> watched;
    bool watchingX = false;
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        if (fd != xConnection)
            watched.push_back({fd, POLLIN, 0});
        else
            watchingX = !held;
    }
    if (watchingX)
        watched.push_back({xConnection, POLLIN, 0});

    const bool interrupted = poll(watched.data(), (nfds_t) watched.size(), xWaiting ? 0 : timeoutMs) < 0;
    // The toolkit's approximate clock (press times, tooltip delays) moves only when someone reads the real one;
    // the toolkit has no timer thread that would.
    juce::Time::getMillisecondCounter();
    if (interrupted && !xWaiting)
        return false; // interrupted by a signal: the caller looks at its conditions again

    bool dispatched = false;
    for (const auto& entry : watched)
    {
        if (entry.fd == xConnection || entry.revents == 0)
            continue;
        // A descriptor the toolkit no longer watches is skipped there.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(entry.fd);
        dispatched = true;
    }

    // The window events, also those held until a message of this turn let them go.
    display = toolkitDisplay();
    if (display != nullptr && !windowEventsHeld()
        && ((watchingX && watched.back().revents != 0) || xWaiting || xEventsWaiting(display)))
    {
        handOutWindowEvents(display);
        dispatched = true;
    }
    return dispatched;
}

int runModalLoop(juce::Component& component, const std::function<void()>& whenShown)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Taken before the dialog shows and takes the keyboard itself.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == &component || component.isParentOf(focused)))
        focused = nullptr;
    const juce::WeakReference<juce::Component> lastFocus(focused);
    const juce::WeakReference<juce::Component> owner(focused != nullptr ? focused->getTopLevelComponent()
                                                                        : findDialogOwner(component));

    KeyboardBackWhenEnabled::get().forget();
    juce::juce_windowEventsHeld = toolkitMustHoldWindowEvents;
    juce::juce_serverKeyboardWithheld = toolkitMustWithholdServerKeyboard;
    if (!component.isCurrentlyModal(false))
    {
        // A dialog that opens while the user types in another program's window (it opened by itself: a receive at
        // start, a file handed over) shows without taking the keyboard from there, by the program or the window
        // manager; a click gives it.
        const bool mayTakeServerKeyboard = keyboardIsOursOrNobodys();
        tellWindowManagerWhetherAsked(*component.getTopLevelComponent(), mayTakeServerKeyboard);
        const juce::ScopedValueSetter<bool> withheld(serverKeyboardWithheld,
                                                     serverKeyboardWithheld || !mayTakeServerKeyboard);
        component.enterModalState(true);
        if (whenShown)
            whenShown();
    }
    auto& loops = runningModalLoops();
    loops.emplace_back(&component);

    // Shared with the callback: when the program quits first, the callback may still come after this returned.
    struct Outcome
    {
        bool finished = false;
        int result = 0;
    };
    const auto outcome = std::make_shared<Outcome>();
    juce::ModalComponentManager::getInstance()->attachCallback(&component,
                                                               juce::ModalCallbackFunction::create([outcome](int result) {
                                                                   outcome->result = result;
                                                                   outcome->finished = true;
                                                               }));

    auto* messages = juce::MessageManager::getInstance();
    while (!outcome->finished && !messages->hasStopMessageBeenSent())
        dispatchNextEvents(-1);
    loops.pop_back();
    // The events held meanwhile go out from the loop this one returns to, after the messages posted by then: what
    // ran the dialog tells of its end by messages posted after it (the program's modal state, then the commands
    // that refresh the buttons bound to them), and a click made right after the dialog must find those buttons as
    // the dialog's end left them.
    holdUntilPostedMessagesHandled();

    // The window takes the X server's keyboard focus as well: without a window manager nobody else gives it back.
    // Not from another program, where the user may have gone meanwhile: whether it may is asked as the dialog ends.
    const bool mayTakeServerKeyboard = keyboardIsOursOrNobodys();
    const ::Window dialogWindow = nativeWindowOf(component.getTopLevelComponent());
    for (auto* target : {lastFocus.get(), owner.get()})
        if (target != nullptr && target->isShowing() && !target->isCurrentlyBlockedByAnotherModalComponent())
        {
            // The window's own focus event may come after this, even long after (the server's keyboard stayed
            // elsewhere); patch 17 then leaves the focus here. That is safe: the toolkit would only move it to the
            // component that had it at the window's last focus loss, or to the window, while this one has been told
            // already that it has the keyboard, and the focus callbacks have run.
            giveKeyboardBack(*target, mayTakeServerKeyboard);
            // The toolkit asks the server for the keyboard only when its own focus moves. A dialog that ended before
            // the program had seen it take the keyboard (a window manager gave it, the transfer closed itself at
            // once) leaves the target counted as focused, while the server's keyboard stays with the dialog.
            if (auto* peer = target->getPeer(); peer != nullptr && mayTakeServerKeyboard && !peer->isFocused())
                peer->grabFocus();
            passKeysOn(dialogWindow, nativeWindowOf(target->getTopLevelComponent()));
            if (target == lastFocus.get() && !target->isEnabled())
                KeyboardBackWhenEnabled::get().watch(*target);
            break;
        }
    return outcome->result;
}

void runMainLoop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* messages = juce::MessageManager::getInstance();
    while (!messages->hasStopMessageBeenSent())
        dispatchNextEvents(-1);
}

int runApplication(int argc, const char* argv[])
{
    juce::juce_argc = argc;
    juce::juce_argv = argv;

    const juce::ScopedJuceInitialiser_GUI toolkit;
    const std::unique_ptr<juce::JUCEApplicationBase> application(juce::JUCEApplicationBase::createInstance());
    if (!application->initialiseApp())
        return application->shutdownApp();
    runMainLoop();
    // What was posted before the quit message is still handed out, as the toolkit's loop would.
    juce::MessageManager::getInstance()->runDispatchLoop();
    return application->shutdownApp();
}
} // namespace platform
