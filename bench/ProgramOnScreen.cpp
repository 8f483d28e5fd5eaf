/*
 * Starts the real program with its own environment and watches it from outside through one X
 * connection, held in the private struct X. makeProgramConfig prepares a preferences folder before
 * launch. The constructor opens the display and selects root substructure events before it forks,
 * so even the earliest maps are queued. waitForFirstMap records the mapped window that
 * waitForFirstContent later reads, so it must be called first. Keys and clicks go through XTest,
 * and respondTo and waitUntilQuiet time the screen by Damage events. Every wait reads events
 * through takeEvents, which removes them from the queue, so an event taken by one wait is never
 * seen by the next.
 */
#include "bench/ProgramOnScreen.h"

#include "bench/BenchPresets.h"
#include "files/FactoryPresetLibrary.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench
{
// Fractional milliseconds on the steady clock, so 1500 microseconds gives 1.5.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

juce::File makeProgramConfig(const juce::File& scratch, int libraries,
                             const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    // One folder per library count, so libraries 3 gives "config-3". Deleting it first makes every
    // call start from an empty folder.
    const auto config = scratch.getChildFile("config-" + juce::String(libraries));
    config.deleteRecursively();
    const auto folder = config.getChildFile("VEXO sonavire Sound Librarian");
    folder.createDirectory();
    // The defaults come first. An entry with a key already present replaces that value in place,
    // and a new key is appended. For example, {"MainWindowHeight", "900"} changes the height to
    // 900 and adds no element.
    std::vector<std::pair<juce::String, juce::String>> all{{"AutoReceive", "0"},
                                                           {"MainWindowPositionX", "100"},
                                                           {"MainWindowPositionY", "50"},
                                                           {"MainWindowHeight", "700"}};
    for (const auto& [key, value] : entries)
    {
        const auto same =
            std::find_if(all.begin(), all.end(), [&key = key](const auto& entry) { return entry.first == key; });
        if (same != all.end())
            same->second = value;
        else
            all.emplace_back(key, value);
    }
    // Each pair becomes a child element named by its key, with the value in a "Value" attribute.
    juce::XmlElement preferences("PreferencesData");
    for (const auto& [key, value] : all)
        preferences.createNewChildElement(key)->setAttribute("Value", value);
    preferences.writeTo(folder.getChildFile("PreferencesData.xml"));

    // The preset folder as the program makes it, through its own manager.
    const char* previousValue = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because setenv may overwrite the storage that getenv pointed into.
    const std::string previous = previousValue != nullptr ? previousValue : "";
    // Set before the manager is made, so the instance created next sees the scratch config folder
    // in place of the caller's.
    setenv("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    // Deletes any existing instance, so that getInstance builds a fresh one under the environment
    // just set.
    delete x47390_file::PresetFileManager::getInstanceWithoutCreating();
    auto* manager = x47390_file::PresetFileManager::getInstance();
    manager->installFactoryPresetLibrary();
    const auto factory = scratch.getChildFile("factory.snvrpreset");
    // The factory library bytes are written to a scratch file that serves as the source for the
    // copies.
    factory.replaceWithData(x47390_file::getFactoryPresetLibraryData(), x47390_file::getFactoryPresetLibrarySize());
    installCopies(*manager, factory, 1, libraries, scratch);
    // The instance built for the scratch folder is deleted before the environment is restored.
    delete manager;
    // Restores the caller's value, or removes the variable if it was unset, so the caller's
    // environment ends as it began.
    if (previousValue != nullptr)
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    return config;
}

// Holds the display connection, the root window, the Damage extension's event base and the first
// mapped top-level window.
struct ProgramOnScreen::X
{
    // The error handler ignores every X error, so requests on a window that has already gone fail
    // quietly instead of ending the process.
    X()
    {
        // Windows come and go while they are listed.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // A null name makes Xlib use $DISPLAY.
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
        {
            // Every figure needs the display: without it there is nothing to measure.
            std::fprintf(stderr, "cannot open the display: run under xvfb-run\n");
            std::exit(1);
        }
        root = DefaultRootWindow(display);
        // A window manager would have made these; the toolkit only looks them up.
        for (const char* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PID", "_NET_WM_NAME"})
            XInternAtom(display, name, False);
        int error = 0;
        // The event base is kept for isDamage. Without the extension, waitForFirstContent returns
        // -1, and respondTo and waitUntilQuiet return at once.
        hasDamage = XDamageQueryExtension(display, &damageEvent, &error) != 0;
        // New top-level windows and their mapping, from before the program starts.
        XSelectInput(display, root, SubstructureNotifyMask);
        // Passing True discards the events queued so far, so only events after this point are
        // counted.
        XSync(display, True);
    }

    ~X()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // Handles the events that have come, calling back for each; waits up to waitMs for the first.
    template <class Handler>
    void takeEvents(int waitMs, Handler&& handler)
    {
        // Polls only when nothing is buffered. Waiting on the socket while events sit in Xlib's
        // queue would stall for up to waitMs.
        if (XPending(display) == 0)
        {
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            poll(&readable, 1, waitMs);
        }
        // Drains the whole queue, so each event reaches the handler once. A waitMs of 0 only
        // drains what has already arrived.
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            handler(event);
        }
    }

    // Always false without the extension, so the damage loops then never record a drawing.
    bool isDamage(const XEvent& event) const { return hasDamage && event.type == damageEvent + XDamageNotify; }

    juce::String title(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        juce::String text;
        // Reads up to 1024 32-bit units. It returns an empty string when the property is missing
        // or the read fails.
        if (XGetWindowProperty(display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                               &remaining, &data) == Success &&
            data != nullptr)
        {
            text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) items);
            XFree(data);
        }
        return text;
    }

    // The window itself when it carries the process id, else the first descendant that does: the client window
    // inside a window manager's frame.
    Window windowOf(Window window, pid_t pid, int depth = 0)
    {
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        bool own = false;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining,
                               &data) == Success
            && data != nullptr)
        {
            // Xlib returns format-32 data as an array of long, so a single item is read as one
            // unsigned long.
            own = items == 1 && (pid_t) *reinterpret_cast<unsigned long*>(data) == pid;
            XFree(data);
        }
        // Depth 0 is the given window. Windows at depth 3 are checked but not descended into, so
        // the search covers the window and three levels below it.
        if (own || depth == 3)
            return own ? window : 0;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        // Depth-first in stacking order, and the loop stops at the first match.
        if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) != 0)
            for (unsigned i = 0; i < count && found == 0; ++i)
                found = windowOf(children[i], pid, depth + 1);
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // How many colours the window shows at the points of an 8-pixel grid, up to enough.
    int coloursShown(Window window, int enough)
    {
        XWindowAttributes attributes{};
        // An unmapped window or a failed query counts as showing no colours.
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return 0;
        XImage* image = XGetImage(display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        std::vector<unsigned long> colours;
        // Samples (0,0), (8,0), (16,0) and so on, stopping once enough distinct pixel values are
        // found. A 100×20 window gives 13 × 3 = 39 points.
        for (int y = 0; y < attributes.height && (int) colours.size() < enough; y += 8)
            for (int px = 0; px < attributes.width && (int) colours.size() < enough; px += 8)
                if (const auto pixel = XGetPixel(image, px, y);
                    std::find(colours.begin(), colours.end(), pixel) == colours.end())
                    colours.push_back(pixel);
        XDestroyImage(image);
        return (int) colours.size();
    }

    Display* display = nullptr;
    Window root = 0;
    bool hasDamage = false;
    int damageEvent = 0;
    // Set by waitForFirstMap and read by waitForFirstContent; 0 until a map has been seen.
    Window firstMapped = 0;
};

ProgramOnScreen::ProgramOnScreen(const Options& options) : x(std::make_unique<X>())
{
    const auto runtime = options.scratch.getChildFile("run");
    runtime.createDirectory();
    const auto temporary = options.scratch.getChildFile("tmp");
    temporary.createDirectory();
    // Kept in a member because putenv stores the pointer it is given, not a copy.
    environment = {"XDG_CONFIG_HOME=" + options.configHome.getFullPathName().toStdString(),
                   "XDG_RUNTIME_DIR=" + runtime.getFullPathName().toStdString(),
                   "TMPDIR=" + temporary.getFullPathName().toStdString(),
                   "SONAVIRE_MIDI_BRIDGE=" + options.bridgeSocket.toStdString()};
    std::vector<std::string> arguments{options.executable.getFullPathName().toStdString()};
    for (const auto& argument : options.arguments)
        arguments.push_back(argument.toStdString());
    // The pointers point into arguments, which must not change size after this.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (x->display == nullptr)
        return;

    // Flushed before the fork so that buffered output is not written a second time by the child.
    std::fflush(stdout);
    // The clock starts before the fork, so every later figure includes the process start.
    start = Clock::now();
    pid = fork();
    if (pid == 0)
    {
        // Adds to the inherited environment, overriding only these four variables.
        for (auto& setting : environment)
            putenv(setting.data());
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
}

ProgramOnScreen::~ProgramOnScreen()
{
    // When fork failed, pid is -1, and there is nothing to kill or wait for.
    if (pid > 0)
    {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

double ProgramOnScreen::waitForFirstMap(int timeoutMs)
{
    double mapped = -1;
    // The timeout counts from the start of the program, not from this call.
    while (mapped < 0 && millisecondsSince(start) < timeoutMs)
        x->takeEvents(5,
                      [&](const XEvent& event)
                      {
                          // Only maps reported on the root count, meaning direct children of the
                          // root. The first one wins, whichever process owns it.
                          if (event.type == MapNotify && event.xmap.event == x->root && mapped < 0)
                          {
                              mapped = millisecondsSince(start);
                              x->firstMapped = event.xmap.window;
                          }
                      });
    return mapped;
}

double ProgramOnScreen::waitForFirstContent(int minColours, int timeoutMs)
{
    // Descends from the recorded window, possibly a frame, to the one carrying the program's
    // process id.
    const Window window = x->firstMapped != 0 ? x->windowOf(x->firstMapped, pid) : 0;
    if (!x->hasDamage || window == 0)
        return -1;
    const auto damage = XDamageCreate(x->display, window, XDamageReportRawRectangles);
    // The sync makes the server hold the Damage object before the first look, so no drawing can
    // fall between the look and the watch.
    XSync(x->display, False);
    // What was drawn before the damage was watched counts from now.
    double drawn = x->coloursShown(window, minColours) >= minColours ? millisecondsSince(start) : -1;
    while (drawn < 0 && millisecondsSince(start) < timeoutMs)
    {
        double drawing = -1; // the first drawing of this batch of events
        x->takeEvents(5,
                      [&](const XEvent& event)
                      {
                          // Keeps the earliest damage time in the batch. If damage arrives at 812
                          // and 815 and the look then finds 9 colours with minColours 8, the
                          // result is 812.
                          if (x->isDamage(event) && drawing < 0)
                              drawing = millisecondsSince(start);
                      });
        // One look after each batch: a drawing comes as many rectangles.
        if (drawing >= 0 && x->coloursShown(window, minColours) >= minColours)
            drawn = drawing;
    }
    XDamageDestroy(x->display, damage);
    XSync(x->display, False);
    return drawn;
}

std::vector<std::pair<unsigned long, juce::String>> ProgramOnScreen::windows()
{
    std::vector<std::pair<unsigned long, juce::String>> found;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only direct children of the root are listed, in the stacking order XQueryTree returns:
    // bottom first.
    if (XQueryTree(x->display, x->root, &rootReturn, &parent, &children, &count) == 0)
        return found;
    const Atom pidAtom = XInternAtom(x->display, "_NET_WM_PID", False);
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x->display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Windows without a process id property are skipped.
        if (XGetWindowProperty(x->display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &remaining, &data) == Success &&
            data != nullptr)
        {
            if ((pid_t) * reinterpret_cast<unsigned long*>(data) == pid)
                found.emplace_back(children[i], x->title(children[i]));
            XFree(data);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

unsigned long ProgramOnScreen::waitForWindow(const juce::String& titleStart, int timeoutMs, int settleMs)
{
    const auto find = [&]() -> unsigned long
    {
        for (const auto& [candidate, name] : windows())
            if (name.startsWith(titleStart))
                return candidate;
        return 0;
    };
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls the window list every 2 ms until a title matches or the time runs out.
    while (find() == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Let it settle: the toolkit may replace a new window right after showing it.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    // Looks again after settling, so the result may be a different window than the first match, or
    // 0 if it has gone.
    return find();
}

std::pair<int, int> ProgramOnScreen::sizeOf(unsigned long window)
{
    XWindowAttributes attributes{};
    // The result is not checked, so a failed query yields {0, 0} from the zeroed attributes.
    XGetWindowAttributes(x->display, window, &attributes);
    return {attributes.width, attributes.height};
}

void ProgramOnScreen::movePointerInto(unsigned long window, int px, int py)
{
    int left = 0, top = 0;
    Window child = 0;
    // Finds the window's origin in root coordinates, because the fake motion takes absolute screen
    // positions.
    XTranslateCoordinates(x->display, window, x->root, 0, 0, &left, &top, &child);
    XTestFakeMotionEvent(x->display, DefaultScreen(x->display), left + px, top + py, 0);
    XSync(x->display, False);
}

namespace
{
void sendKey(Display* display, const char* modifier, const char* key)
{
    // A null modifier sends the key alone. Otherwise the modifier is held around the key's press
    // and release.
    const KeyCode held = modifier != nullptr ? XKeysymToKeycode(display, XStringToKeysym(modifier)) : 0;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
    if (held != 0)
        XTestFakeKeyEvent(display, held, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (held != 0)
        XTestFakeKeyEvent(display, held, False, 0);
    // Syncing makes the server process the events before the caller starts timing.
    XSync(display, False);
}
} // namespace

void ProgramOnScreen::pressKeyIn(unsigned long window, const char* modifier, const char* key)
{
    movePointerInto(window);
    // Gives the pointer move time to take effect before the key goes to the window under it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pressKey(modifier, key);
}

void ProgramOnScreen::pressKey(const char* modifier, const char* key) { sendKey(x->display, modifier, key); }

void ProgramOnScreen::clickIn(unsigned long window, int px, int py)
{
    movePointerInto(window, px, py);
    // Button 1 is pressed and released at the point given in window coordinates.
    XTestFakeButtonEvent(x->display, 1, True, 0);
    XTestFakeButtonEvent(x->display, 1, False, 0);
    XSync(x->display, False);
}

void ProgramOnScreen::closeWindow(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x->display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(x->display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window, as a window
    // manager's request would.
    XSendEvent(x->display, window, False, NoEventMask, &event);
    XSync(x->display, False);
}

ProgramOnScreen::Response ProgramOnScreen::respondTo(unsigned long window, const char* modifier, const char* key,
                                                     bool awaitNewWindow, int quietMs, int timeoutMs)
{
    Response response;
    if (!x->hasDamage)
        return response;
    // The target window is watched first. Windows created after the press get their own Damage
    // objects below.
    std::vector<Damage> damages{XDamageCreate(x->display, window, XDamageReportRawRectangles)};
    std::vector<Window> newWindows;
    // Drains events queued before the press, so that they do not count as a response.
    x->takeEvents(0, [](const XEvent&) {}); // what came before the press

    sendKey(x->display, modifier, key);
    // Taken after sendKey's sync, when the server already has the key.
    const auto pressed = Clock::now();
    for (;;)
    {
        const double now = millisecondsSince(pressed);
        const bool mappedAsAwaited = !awaitNewWindow || response.lastMapMs >= 0;
        const double quietSince = response.lastDamageMs >= 0 ? response.lastDamageMs : 0.0;
        // Without an awaited window and with no damage, the loop stops at quietMs. If the last
        // damage was at 730 ms and quietMs is 500, it stops at or after 1230 ms. An awaited window
        // that never maps keeps it running until timeoutMs.
        if ((mappedAsAwaited && now - quietSince >= quietMs) || now >= timeoutMs)
            break;
        x->takeEvents(5,
                      [&](const XEvent& event)
                      {
                          const auto isNew = [&](Window w)
                          { return std::find(newWindows.begin(), newWindows.end(), w) != newWindows.end(); };
                          // Any new top-level window counts as made by the press, whichever
                          // process owns it.
                          if (event.type == CreateNotify && event.xcreatewindow.parent == x->root)
                          {
                              newWindows.push_back(event.xcreatewindow.window);
                              damages.push_back(
                                  XDamageCreate(x->display, event.xcreatewindow.window, XDamageReportRawRectangles));
                          }
                          else if (event.type == MapNotify && isNew(event.xmap.window))
                          {
                              response.lastMapMs = millisecondsSince(pressed);
                              if (response.firstMapMs < 0)
                                  response.firstMapMs = response.lastMapMs;
                          }
                          else if (x->isDamage(event))
                          {
                              response.lastDamageMs = millisecondsSince(pressed);
                              // Damage to the target window updates only lastDamageMs. Damage to a
                              // window made since the press also sets the new-window times.
                              if (isNew(reinterpret_cast<const XDamageNotifyEvent&>(event).drawable))
                              {
                                  response.newWindowDrawnMs = response.lastDamageMs;
                                  if (response.newWindowFirstDrawnMs < 0)
                                      response.newWindowFirstDrawnMs = response.newWindowDrawnMs;
                              }
                          }
                      });
    }
    // Destroys every Damage object, the target's and those of new windows, before returning.
    for (const auto damage : damages)
        XDamageDestroy(x->display, damage);
    XSync(x->display, False);
    return response;
}

void ProgramOnScreen::waitUntilQuiet(unsigned long window, int quietMs, int timeoutMs)
{
    if (!x->hasDamage)
        return;
    const auto damage = XDamageCreate(x->display, window, XDamageReportRawRectangles);
    const auto begin = Clock::now();
    auto lastDamage = begin;
    // Quiet is measured from the call when nothing is drawn, so with quietMs 500 an idle window
    // returns after about 500 ms. Events of other kinds are discarded.
    while (millisecondsSince(lastDamage) < quietMs && millisecondsSince(begin) < timeoutMs)
        x->takeEvents(5,
                      [&](const XEvent& event)
                      {
                          if (x->isDamage(event))
                              lastDamage = Clock::now();
                      });
    XDamageDestroy(x->display, damage);
    XSync(x->display, False);
}
} // namespace bench
