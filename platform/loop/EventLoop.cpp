// Reaches the toolkit's X connection the way its own optional modules do.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/loop/EventLoop.h"

#include "platform/system/DialogWindowHints.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <poll.h>

// Where the toolkit keeps the command line that JUCEApplicationBase::getCommandLineParameters reads, and what its
// X connection asks before each event it hands out (platform/juce/patches/16-...).
namespace juce
{
extern const char* const* juce_argv;
extern int juce_argc;
extern bool (*juce_windowEventsHeld)();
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

// Set when a modal loop has returned, until a message posted then has come: what ran the dialog tells of its end
// by messages posted after it (the program's modal state, then the commands that refresh the buttons bound to
// them), and a click made right after the dialog must find those buttons as the dialog's end left them. The loop
// hands messages out before window events, so the window events come after every message posted by then.
bool releasePending = false;
// How many calls of dispatchNextEvents are running: then one of our loops hands the held events out.
int dispatchDepth = 0;

// Once the innermost loop's component has left its modal state, the loop waits only for the message that brings
// the state's result. The window events that came after the state ended (the keys typed into the window below
// the closed dialog) wait until the loop has returned, and until the messages posted meanwhile have been handled:
// handed out inside it, they were taken for keys typed during the dialog.
bool windowEventsHeld()
{
    if (releasePending)
        return true;
    const auto& loops = runningModalLoops();
    return !loops.empty() && (loops.back() == nullptr || !loops.back()->isCurrentlyModal(false));
}

void handOutWindowEvents(::Display* display)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
        juce::X11Symbols::getInstance()->xConnectionNumber(display));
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

    if (!component.isCurrentlyModal(false))
    {
        component.enterModalState(true);
        if (whenShown)
            whenShown();
    }
    juce::juce_windowEventsHeld = windowEventsHeld;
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
    // The events held meanwhile go out from the loop this one returns to, after the messages posted by then. Should
    // that loop be the toolkit's own, which looks at the connection only, this message also hands them out.
    releasePending = true;
    juce::MessageManager::callAsync(
        []
        {
            releasePending = false;
            if (dispatchDepth > 0)
                return; // one of our loops hands them out after this turn's messages
            if (auto* display = toolkitDisplay(); display != nullptr && xEventsWaiting(display))
                handOutWindowEvents(display);
        });

    // The window takes the X server's keyboard focus as well: without a window manager nobody else gives it back.
    for (auto* target : {lastFocus.get(), owner.get()})
        if (target != nullptr && target->isShowing() && !target->isCurrentlyBlockedByAnotherModalComponent())
        {
            target->grabKeyboardFocus();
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
