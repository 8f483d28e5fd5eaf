/*
 * Runs the program under test as a forked child on a private Xvfb server, or on another instance's
 * display, optionally under openbox, and drives it as a user would through XTest keys, clicks and
 * drags and through XDND file drops. Windows are found by walking the root's children and matching
 * _NET_WM_PID with the child's pid, and most waits poll a condition every 20 ms through waitUntil.
 * The constructor starts server, window manager and program in that order, each only if the step
 * before succeeded, and stopAll ends them again. One connection serves input, queries and the
 * other program's window; a second serves only drags, whose source windows stay until it closes.
 * The free functions for properties, icons and atoms open a connection of their own per call.
 */
#include "tests/support/RealProgram.h"

#include "tests/support/ChildProcesses.h"

#include "platform/system/FileNameBytes.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <optional>
#include <thread>

#include <poll.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
// The main window's title begins with this, which is how waitForMainWindow, getMainWindow and
// waitForMainWindowAlone tell it from other windows.
const juce::String applicationName("sonavire Sound Librarian");

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Installed for the whole process by startServer: a request about a window that has gone then just
// fails, where Xlib's default handler would end the test process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

// display is null until startServer connects, and many methods return early while it is.
struct RealProgram::X
{
    Display* display = nullptr;
    Window root = 0;
    int screen = 0;
    // The drags' own connection. Their source windows stay until the end: the program may still answer a
    // drag after it is over, and an answer to a window that has gone is an error it reports.
    Display* drags = nullptr;
};

// The path is fixed at build time through SONAVIRE_PROGRAM_PATH.
juce::File programExecutable() { return juce::File(SONAVIRE_PROGRAM_PATH); }

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // An invalid first image matches nothing, and images of different sizes never match; otherwise
    // every pixel is compared.
    if (!a.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

RealProgram::RealProgram(Options options) : x(std::make_unique<X>())
{
    // Each instance owns a fresh folder holding temporary files, the output log, openbox settings
    // and, unless another is used, the config home; stopAll deletes it.
    ownFolder = makeUniqueFolder("sonavire-real-program");
    temporaryFolder = ownFolder.getChildFile("tmp");
    temporaryFolder.createDirectory();
    outputFile = ownFolder.getChildFile("output.log");
    // A second instance is the same user's: it shares the preferences of the program whose display it shares.
    const auto freshConfigHome = ownFolder.getChildFile("config");
    // Precedence: an explicit configHome, then the config home of the program whose display is
    // shared, then the fresh folder.
    configHome = options.configHome != juce::File()       ? options.configHome
                 : options.shareDisplayWith != nullptr ? options.shareDisplayWith->configHome
                                                       : freshConfigHome;
    configHome.createDirectory();
    // Only a fresh config home is seeded; a given or shared one keeps whatever it holds.
    if (configHome == freshConfigHome)
    {
        // A fresh user, but one who has switched the automatic receive off: without an instrument it
        // would end in a "not found" message over the window under test. Tests of the first start
        // give a configHome of their own.
        writePreferences(configHome, {{"AutoReceive", "0"}});
    }

    // Each step runs only when the one before succeeded, and a second instance on a shared display
    // never starts its own window manager; when any step fails the program is not started.
    if (startServer(options.shareDisplayWith)
        && (!options.windowManager || options.shareDisplayWith != nullptr
            || startWindowManager(options.holdableWindowManager)))
        startProgram(options);
}

// Ends program, window manager and server and deletes the own folder.
RealProgram::~RealProgram() { stopAll(); }

bool RealProgram::startServer(const RealProgram* shared)
{
    XSetErrorHandler(ignoreXError);
    // A shared display reuses the other instance's server instead of starting one.
    if (shared != nullptr)
        displayName = shared->displayName;
    else if (server.start())
        displayName = server.getDisplayName();
    else
        return false;

    // The connection is opened for a shared display too, since this instance's input and queries
    // go through it.
    x->display = XOpenDisplay(displayName.toRawUTF8());
    if (x->display == nullptr)
        return false;
    x->screen = DefaultScreen(x->display);
    x->root = RootWindow(x->display, x->screen);
    // A window manager would have made these; the toolkit only looks them up, and without them its
    // windows would not take WM_DELETE_WINDOW.
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                             "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                             "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL"})
        XInternAtom(x->display, name, False);
    // Atoms interned with only_if_exists False are created; the sync makes sure the server has
    // them before the program starts and looks them up.
    XSync(x->display, False);
    return true;
}

bool RealProgram::startWindowManager(bool holdable)
{
    // Openbox gets a settings folder of its own as XDG_CONFIG_HOME, so no user settings reach it.
    const auto settings = ownFolder.getChildFile("openbox");
    settings.createDirectory();
    if (holdable)
    {
        // With a hold, openbox is pointed at the hold's display name instead of the server's; an
        // empty name means the hold could not be set up.
        hold = std::make_unique<WindowManagerHold>(displayName, x->root);
        if (hold->getDisplayName().isEmpty())
            return false;
    }
    // The environment strings are built before the fork: putenv keeps the pointer, and the child
    // needs them only until exec.
    const auto display = "DISPLAY=" + (hold != nullptr ? hold->getDisplayName() : displayName).toStdString();
    const auto home = "XDG_CONFIG_HOME=" + settings.getFullPathName().toStdString();
    windowManagerPid = fork();
    if (windowManagerPid == 0)
    {
        // Even the test's X connections are closed in the child, so openbox holds only connections
        // of its own.
        closeInheritedDescriptors(-1);
        redirectOutput(ownFolder.getChildFile("openbox.log").getFullPathName().toRawUTF8());
        putenv(const_cast<char*>(display.c_str()));
        putenv(const_cast<char*>(home.c_str()));
        execlp("openbox", "openbox", "--sm-disable", (char*) nullptr);
        _exit(127);
    }
    if (windowManagerPid < 0)
        return false;
    // The manager is ready once it has announced itself on the root window; the deadline only bounds a hang.
    const auto check = XInternAtom(x->display, "_NET_SUPPORTING_WM_CHECK", False);
    bool found = false;
    // Ends early when openbox has exited, with found left false, or once the root carries the
    // check window property.
    waitUntil(
        [&]
        {
            if (waitForChild(windowManagerPid, 0) != -1)
            {
                // Marking it reaped keeps later kill calls away from a reused id.
                windowManagerPid = -1; // reaped: its number may soon be another process's
                return true;
            }
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // One item of type WINDOW is asked for; any other type or count means openbox has not
            // announced itself yet.
            found = XGetWindowProperty(x->display, x->root, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                       &after, &data)
                        == Success
                    && type == XA_WINDOW && count == 1;
            if (data != nullptr)
                XFree(data);
            return found;
        });
    // False when openbox exited or did not announce itself before waitUntil's deadline.
    return found && settleWindowManagerKeyboard();
}

bool RealProgram::settleWindowManagerKeyboard()
{
    // The first key sent through XTest moves the server's keyboard over to the XTest device, and the window
    // manager then takes its key grabs off and on again for the new keyboard map: a test's first combination
    // for the window manager (Alt+F4) could meanwhile reach the program instead. So one key goes first, here,
    // once the window manager answers requests, and it is done once the manager has answered one sent after it
    // (it takes them in order). Requests that come while it still sets itself up go unanswered: it is asked
    // again.
    const auto answersRequests = [this] { return waitUntil([this] { return answersFrameExtentsRequest(500); }); };
    // Each check waits up to 500 ms for one answer and is repeated until waitUntil's own deadline.
    if (!answersRequests())
        return false;
    const KeyCode shift = XKeysymToKeycode(x->display, XK_Shift_L);
    XTestFakeKeyEvent(x->display, shift, True, 0);
    XTestFakeKeyEvent(x->display, shift, False, 0);
    return answersRequests();
}

bool RealProgram::answersFrameExtentsRequest(int timeoutMs)
{
    // No manager to ask: either never started or already reaped.
    if (windowManagerPid <= 0)
        return false;
    // A fresh unmapped 1x1 probe per call, so an answer left on an earlier probe cannot count.
    const Window probe = XCreateSimpleWindow(x->display, x->root, 0, 0, 1, 1, 0, 0, 0);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(x->display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Sent to the root with the redirect mask, the way clients ask a manager; the manager answers
    // by setting _NET_FRAME_EXTENTS on the probe.
    XSendEvent(x->display, x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(x->display, False);
    // readWindowProperty reads through a connection of its own each time, so the property is seen
    // as soon as the server has it.
    const bool answered =
        waitUntil([&] { return !readWindowProperty(displayName, probe, "_NET_FRAME_EXTENTS").empty(); }, timeoutMs);
    XDestroyWindow(x->display, probe);
    XSync(x->display, False);
    return answered;
}

void RealProgram::startProgram(const Options& options)
{
    // A second instance shares the first one's runtime folder as well as its display.
    const auto runtimeFolder = options.shareDisplayWith != nullptr
                                   ? options.shareDisplayWith->ownFolder.getChildFile("run")
                                   : ownFolder.getChildFile("run");
    runtimeFolder.createDirectory();
    // The base directory spec wants XDG_RUNTIME_DIR private to its user, so the mode is set to
    // 0700 whatever createDirectory made.
    chmod(runtimeFolder.getFullPathName().toRawUTF8(), 0700);

    // Without a given socket the program is pointed at a path in the own folder that this code
    // never creates.
    const auto bridge = options.bridgeSocket.isNotEmpty()
                            ? options.bridgeSocket
                            : ownFolder.getChildFile("no-instrument.sock").getFullPathName();

    juce::StringArray environment{"DISPLAY=" + displayName,
                                  "XDG_CONFIG_HOME=" + configHome.getFullPathName(),
                                  "XDG_RUNTIME_DIR=" + runtimeFolder.getFullPathName(),
                                  "TMPDIR=" + temporaryFolder.getFullPathName(),
                                  "SONAVIRE_MIDI_BRIDGE=" + bridge};
    // The caller's entries come last; putenv replaces an earlier entry of the same name, so they
    // override these defaults.
    environment.addArray(options.environment);

    const auto executable =
        (options.executable != juce::File() ? options.executable : programExecutable()).getFullPathName();
    // With startByName argv[0] is the bare file name and execvp looks it up in PATH; otherwise the
    // full path goes to execv.
    std::vector<std::string> arguments{options.startByName ? juce::File(executable).getFileName().toStdString()
                                                           : executable.toStdString()};
    for (const auto& argument : options.arguments)
        arguments.push_back(platform::fileNameBytes(argument)); // names that are not UTF-8 by their bytes
    // Everything the child needs is built before fork, so the child does little beyond setting up
    // descriptors and environment before exec.
    std::vector<std::string> settings;
    for (const auto& entry : environment)
        settings.push_back(entry.toStdString());
    const auto logPath = outputFile.getFullPathName().toStdString();
    const auto workingFolder = platform::fileNameBytes(options.workingFolder);

    pid = fork();
    if (pid == 0)
    {
        // The child leads its own process group, so stopChild(pid, true) reaches whatever it
        // starts as well.
        setpgid(0, 0);
        // As a desktop starts it, whatever this test run was started to ignore.
        for (const int signal : {SIGHUP, SIGINT, SIGTERM})
            ::signal(signal, SIG_DFL);
        // Descriptors the test run holds, its X connections among them, are not passed on.
        closeInheritedDescriptors(-1);
        redirectOutput(logPath.c_str());
        if (options.standardErrorReaderGone)
        {
            // The read end is closed at once and the write end becomes standard error, so every
            // write there meets a pipe without a reader.
            int ends[2];
            if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], 2) < 0)
                _exit(127);
            close(ends[1]);
        }
        // putenv uses the settings' own buffers, which stay valid in the child until exec.
        for (auto& setting : settings)
            putenv(setting.data());
        // A working folder that cannot be entered ends the child with 127, as a failed exec does,
        // which waitForExit then reports.
        if (options.workingFolder != juce::File() && chdir(workingFolder.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (options.startByName)
            execvp(argv[0], argv.data());
        else
            execv(argv[0], argv.data());
        // _exit keeps the parent's atexit handlers and its buffered output, copied into the child,
        // from running or being flushed here.
        _exit(127);
    }
}

bool RealProgram::writePreferences(const juce::File& home,
                                   const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    // The same layout as the store's own file: a PreferencesData root and one child per key with a
    // Value attribute.
    juce::XmlElement root("PreferencesData");
    for (const auto& [key, value] : entries)
        root.createNewChildElement(key)->setAttribute("Value", value);
    const auto file = home.getChildFile("VEXO sonavire Sound Librarian").getChildFile("PreferencesData.xml");
    // False when the folder or the file cannot be written.
    return file.getParentDirectory().createDirectory() && root.writeTo(file);
}

juce::File RealProgram::getPreferencesFolder() const
{
    return configHome.getChildFile("VEXO sonavire Sound Librarian");
}

juce::File RealProgram::getPreferencesFile() const { return getPreferencesFolder().getChildFile("PreferencesData.xml"); }

juce::String RealProgram::getOutput() const { return outputFile.loadFileAsString(); }

bool RealProgram::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is checked before the deadline is, so a timeout of 0 still gives one check;
    // after that it is polled every 20 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        pause(20);
    }
}

// The process that made a window, as the toolkit writes it on every window of its own.
static std::optional<pid_t> windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // nullopt when the window has gone or carries no pid.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining,
                           &data)
            != Success
        || data == nullptr)
        return std::nullopt;
    // Xlib hands format-32 property data back as an array of long, so the first item is read as
    // unsigned long.
    const auto result = (pid_t) * reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return result;
}

std::vector<std::pair<unsigned long, juce::String>> RealProgram::getWindows()
{
    std::vector<std::pair<unsigned long, juce::String>> windows;
    // Empty until a connection and a started program exist.
    if (x->display == nullptr || pid <= 0)
        return windows;

    // Windows with another process's pid are skipped without looking inside; windows with no pid
    // are searched only under a window manager, down to four levels below the root.
    const auto pidOf = [&](Window window) { return windowPid(x->display, window); };
    // A window manager puts each top-level window into a frame of its own: the program's windows are then
    // found a level or two below the root.
    const std::function<void(Window, int)> collect = [&](Window parentWindow, int depth) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x->display, parentWindow, &rootReturn, &parent, &children, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            // Unmapped windows are left out, and so is everything below them.
            if (XGetWindowAttributes(x->display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            if (const auto windowPid = pidOf(children[i]))
            {
                if (*windowPid == pid)
                    windows.emplace_back(children[i], getTitle(children[i]));
            }
            else if (windowManagerPid > 0 && depth < 3)
            {
                collect(children[i], depth + 1);
            }
        }
        if (children != nullptr)
            XFree(children);
    };
    // XQueryTree lists children bottom to top in stacking order, so windows come out in that
    // order.
    collect(x->root, 0);
    return windows;
}

unsigned long RealProgram::waitForWindow(const std::function<bool(const juce::String&)>& condition, int timeoutMs)
{
    // A null condition takes the first window found.
    const auto matching = [&]() -> unsigned long {
        for (const auto& [window, title] : getWindows())
            if (!condition || condition(title))
                return window;
        return 0;
    };
    // The toolkit may replace a new window by another one right after showing it (native title bar,
    // resizing rules), so a window counts once the program has handled what came after it appeared and
    // it is still there.
    unsigned long found = 0;
    waitUntil(
        [&] {
            const auto candidate = matching();
            // The candidate counts only if it answers a probe drag and is still the first match
            // afterwards.
            if (candidate == 0 || !waitUntilHandled(candidate) || matching() != candidate)
                return false;
            found = candidate;
            return true;
        },
        timeoutMs);
    return found;
}

unsigned long RealProgram::waitForMainWindow(int timeoutMs)
{
    unsigned long found = 0;
    waitUntil(
        [&] {
            // Returning true on exit ends the wait at once with found still 0.
            if (!isRunning())
                return true;
            // A timeout of 0 makes each poll a single attempt, so the outer timeout alone bounds
            // the wait.
            found = waitForWindow([](const juce::String& title) { return title.startsWith(applicationName); }, 0);
            return found != 0;
        },
        timeoutMs);
    return found;
}

unsigned long RealProgram::waitForTitle(const juce::String& title, int timeoutMs)
{
    return waitForWindow([&title](const juce::String& candidate) { return candidate == title; }, timeoutMs);
}

bool RealProgram::waitForWindowTitle(unsigned long window, const juce::String& title, int timeoutMs)
{
    return waitUntil([&] { return getTitle(window) == title; }, timeoutMs);
}

bool RealProgram::waitForMainWindowAlone(int timeoutMs)
{
    std::vector<std::pair<unsigned long, juce::String>> windows;
    const bool alone = waitUntil(
        [&] {
            windows = getWindows();
            return windows.size() == 1 && windows.front().second.startsWith(applicationName);
        },
        timeoutMs);
    // What stayed, for whoever reads the failure; short waits are often repeated and expected to fail.
    if (!alone && timeoutMs >= 10000)
        for (const auto& [window, title] : windows)
            std::fprintf(stderr, "window 0x%lx still shown: \"%s\"\n", window, title.toRawUTF8());
    return alone;
}

unsigned long RealProgram::getFocusedWindow()
{
    if (x->display == nullptr)
        return 0;
    Window focus = 0;
    int revert = 0;
    // Returns whatever X reports as focus, which may also be None or PointerRoot rather than a
    // window.
    XGetInputFocus(x->display, &focus, &revert);
    return (unsigned long) focus;
}

unsigned long RealProgram::getActiveWindow()
{
    const auto active = readWindowProperty(displayName, x->root, "_NET_ACTIVE_WINDOW");
    // The first item of the root's _NET_ACTIVE_WINDOW, or 0 when it is unset.
    return active.empty() ? 0 : active.front();
}

juce::String RealProgram::describeDesktop()
{
    juce::String text;
    // One line per window of the program, then focus, pointer and active window, for failure
    // messages.
    for (const auto& [window, title] : getWindows())
        text << "window 0x" << juce::String::toHexString((juce::int64) window) << " \"" << title << "\" at "
             << getWindowBounds(window).toString() << "\n";
    if (x->display == nullptr)
        return text;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x->display, &focus, &revert);
    // The deepest window under the pointer, through the window manager's frames.
    Window under = x->root, child = 0, rootReturn = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // XQueryPointer reports the child of the given window that holds the pointer; descending until
    // none is left gives the deepest one.
    while (XQueryPointer(x->display, under, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask)
           && child != 0)
        under = child;
    text << "keyboard on 0x" << juce::String::toHexString((juce::int64) focus) << ", pointer at " << rootX << ","
         << rootY << " over 0x" << juce::String::toHexString((juce::int64) under) << "\n";
    if (const auto active = getActiveWindow(); active != 0)
        text << "the window manager shows 0x" << juce::String::toHexString((juce::int64) active) << " active\n";
    return text;
}

bool RealProgram::waitWhileMoving(unsigned long window, juce::Point<int> point, const std::function<bool()>& condition,
                                  int timeoutMs)
{
    int step = 0;
    return waitUntil(
        [&] {
            // The point alternates by one pixel, e.g. (50, 20), (51, 20), (50, 20), so each poll
            // is a real movement.
            moveMouse(window, point + juce::Point<int>(step++ % 2, 0));
            return condition();
        },
        timeoutMs);
}

unsigned long RealProgram::getMainWindow()
{
    // The lowest window in stacking order whose title starts with the program's name.
    for (const auto& [window, title] : getWindows())
        if (title.startsWith(applicationName))
            return window;
    return 0;
}

juce::String RealProgram::getTitle(unsigned long window)
{
    if (x->display == nullptr)
        return {};
    // The toolkit writes the title as UTF-8 into WM_NAME.
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"})
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so 4096 allows up to 16384 bytes; an empty or
        // missing _NET_WM_NAME falls through to WM_NAME.
        if (XGetWindowProperty(x->display, (Window) window, XInternAtom(x->display, property, False), 0, 4096, False,
                               AnyPropertyType, &type, &format, &items, &remaining, &data)
                == Success
            && data != nullptr)
        {
            // For 8-bit data, items is the byte count.
            const auto title = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) items);
            XFree(data);
            if (title.isNotEmpty())
                return title;
        }
    }
    return {};
}

juce::Rectangle<int> RealProgram::getFrameBounds(unsigned long window)
{
    // Climbs parent by parent until the next one is the root: under a window manager this ends at
    // the frame, without one at the window itself.
    Window top = (Window) window;
    for (;;)
    {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (x->display == nullptr || XQueryTree(x->display, top, &rootReturn, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        if (parent == 0 || parent == rootReturn)
            break;
        top = parent;
    }
    return getWindowBounds(top);
}

juce::Image RealProgram::getWindowIcon(unsigned long window) { return windowIcon(displayName, window); }

juce::Rectangle<int> RealProgram::getWindowBounds(unsigned long window)
{
    XWindowAttributes attributes{};
    if (x->display == nullptr || XGetWindowAttributes(x->display, (Window) window, &attributes) == 0)
        return {};
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The position is translated into root coordinates, the size is the inside size without
    // border; an empty rectangle when the window has gone.
    XTranslateCoordinates(x->display, (Window) window, x->root, 0, 0, &rootX, &rootY, &child);
    return {rootX, rootY, attributes.width, attributes.height};
}

void RealProgram::flush()
{
    // After XSync the server has handled every request; the program's reaction is not awaited,
    // only given 30 ms.
    XSync(x->display, False);
    pause(30);
}

void RealProgram::pressKey(const juce::String& combination, int delayMs)
{
    if (x->display == nullptr)
        return;
    // "ctrl+shift+Tab" splits into two modifiers and the key Tab; any modifier word other than
    // ctrl, shift or alt is taken as Super.
    auto parts = juce::StringArray::fromTokens(combination, "+", "");
    if (parts.isEmpty())
        return;
    const auto keyName = parts[parts.size() - 1];
    parts.remove(parts.size() - 1);

    std::vector<KeyCode> modifiers;
    for (const auto& modifier : parts)
    {
        const char* symbol = modifier.equalsIgnoreCase("ctrl")    ? "Control_L"
                             : modifier.equalsIgnoreCase("shift") ? "Shift_L"
                             : modifier.equalsIgnoreCase("alt")   ? "Alt_L"
                                                                  : "Super_L";
        modifiers.push_back(XKeysymToKeycode(x->display, XStringToKeysym(symbol)));
    }

    // A single character with no keysym name falls back to its code, which for Latin-1 characters
    // is also its keysym.
    KeySym symbol = XStringToKeysym(keyName.toRawUTF8());
    if (symbol == NoSymbol && keyName.length() == 1)
        symbol = (KeySym) keyName[0];
    const KeyCode code = XKeysymToKeycode(x->display, symbol);
    // A key with no keycode in the map sends nothing, modifiers included.
    if (code == 0)
        return;

    // The server waits before the first event, not the test: a busy test cannot stretch the gap.
    auto delay = (unsigned long) std::max(0, delayMs);
    for (const auto modifier : modifiers)
    {
        XTestFakeKeyEvent(x->display, modifier, True, delay);
        delay = 0;
    }
    XTestFakeKeyEvent(x->display, code, True, delay);
    XTestFakeKeyEvent(x->display, code, False, 0);
    // Modifiers are released in the reverse order of pressing.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(x->display, *it, False, 0);
    flush();
}

void RealProgram::holdKey(const juce::String& keyName) { sendKey(keyName, true); }

void RealProgram::releaseKey(const juce::String& keyName) { sendKey(keyName, false); }

void RealProgram::sendKey(const juce::String& keyName, bool down)
{
    if (x->display == nullptr)
        return;
    // An unknown name sends nothing, but the flush still runs.
    if (const KeyCode code = XKeysymToKeycode(x->display, XStringToKeysym(keyName.toRawUTF8())); code != 0)
        XTestFakeKeyEvent(x->display, code, down ? True : False, 0);
    flush();
}

void RealProgram::typeText(const juce::String& text)
{
    if (x->display == nullptr)
        return;
    const KeyCode shift = XKeysymToKeycode(x->display, XK_Shift_L);
    for (const auto character : text)
    {
        // A character's code serves as its keysym, which holds for Latin-1; a newline becomes
        // Return.
        const KeySym symbol = character == '\n' ? XK_Return : (KeySym) character;
        const KeyCode code = XKeysymToKeycode(x->display, symbol);
        // Characters the keyboard map cannot produce are skipped without notice.
        if (code == 0)
            continue;
        // Shift is used when the keysym is on the key's shifted level but not its plain one, e.g.
        // 'A' on a key whose plain level gives 'a'.
        const bool needsShift = XkbKeycodeToKeysym(x->display, code, 0, 0) != symbol
                                && XkbKeycodeToKeysym(x->display, code, 0, 1) == symbol;
        if (needsShift)
            XTestFakeKeyEvent(x->display, shift, True, 0);
        XTestFakeKeyEvent(x->display, code, True, 0);
        XTestFakeKeyEvent(x->display, code, False, 0);
        if (needsShift)
            XTestFakeKeyEvent(x->display, shift, False, 0);
        // Each character is handled by the server and followed by 10 ms before the next.
        XSync(x->display, False);
        pause(10);
    }
    flush();
}

void RealProgram::moveMouse(unsigned long window, juce::Point<int> position)
{
    if (x->display == nullptr)
        return;
    // With window 0 the position is in root coordinates, otherwise relative to the window's top
    // left corner.
    const auto origin = window != 0 ? getWindowBounds(window).getPosition() : juce::Point<int>();
    XTestFakeMotionEvent(x->display, x->screen, origin.x + position.x, origin.y + position.y, 0);
    flush();
}

void RealProgram::click(unsigned long window, juce::Point<int> position, int button, int count, int intervalMs)
{
    moveMouse(window, position);
    // All presses of a multiple click go out at once: the server stamps them with its own time, so a busy
    // machine cannot stretch a double-click into two single clicks. The server itself waits between them.
    for (int i = 0; i < count; ++i)
    {
        // Example with count 2 and intervalMs 200: press, release, then a second press the server
        // delays by 200 ms, release.
        XTestFakeButtonEvent(x->display, (unsigned) button, True, i > 0 ? (unsigned long) intervalMs : 0);
        XTestFakeButtonEvent(x->display, (unsigned) button, False, 0);
    }
    flush();
}

bool RealProgram::waitForEarlierDragsToEnd()
{
    // Without a connection or a program nothing is waited for and false comes back.
    if (x->display == nullptr || pid <= 0)
        return false;
    // The program's temporary windows (the drag's picture and badge) sit right below the root, framed by no
    // window manager; they are counted whether shown or not.
    return waitUntil(
        [&]
        {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(x->display, x->root, &rootReturn, &parent, &children, &count) == 0)
                return false;
            bool left = false;
            for (unsigned int i = 0; i < count && !left; ++i)
            {
                XWindowAttributes attributes{};
                // A leftover is an override-redirect child of the root that the program's own
                // process made.
                left = XGetWindowAttributes(x->display, children[i], &attributes) != 0
                       && attributes.override_redirect && windowPid(x->display, children[i]) == pid;
            }
            if (children != nullptr)
                XFree(children);
            return !left;
        });
}

void RealProgram::drag(unsigned long window, juce::Point<int> from, juce::Point<int> to, bool altAtDrop)
{
    waitForEarlierDragsToEnd();
    moveMouse(window, from);
    XTestFakeButtonEvent(x->display, 1, True, 0);
    // The press is flushed before any motion, so the program sees the button go down at the start
    // point.
    flush();
    constexpr int steps = 20;
    for (int i = 1; i <= steps; ++i)
    {
        // Integer steps: from (0, 0) to (100, 40) the first step is (5, 2), and the twentieth
        // lands exactly on the end.
        const auto point = from + (to - from) * i / steps;
        moveMouse(window, point);
    }
    pause(150);
    const KeyCode alt = XKeysymToKeycode(x->display, XK_Alt_L);
    // With altAtDrop, Alt goes down and the pointer is moved to the end point again before the
    // release, and Alt comes up only after it.
    if (altAtDrop)
    {
        XTestFakeKeyEvent(x->display, alt, True, 0);
        moveMouse(window, to);
    }
    XTestFakeButtonEvent(x->display, 1, False, 0);
    if (altAtDrop)
        XTestFakeKeyEvent(x->display, alt, False, 0);
    flush();
}

// Leaves button 1 down until releaseButton.
void RealProgram::pressButton(unsigned long window, juce::Point<int> position)
{
    waitForEarlierDragsToEnd();
    moveMouse(window, position);
    XTestFakeButtonEvent(x->display, 1, True, 0);
    flush();
}

void RealProgram::releaseButton()
{
    XTestFakeButtonEvent(x->display, 1, False, 0);
    flush();
}

void RealProgram::scrollWheel(unsigned long window, juce::Point<int> position, int steps)
{
    moveMouse(window, position);
    // Positive steps use button 4 and negative ones button 5, one press and release per step; 0
    // sends nothing.
    const unsigned button = steps > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(steps); ++i)
    {
        XTestFakeButtonEvent(x->display, button, True, 0);
        XTestFakeButtonEvent(x->display, button, False, 0);
    }
    flush();
}

juce::Image RealProgram::screenshot(unsigned long window)
{
    if (x->display == nullptr)
        return {};
    XSync(x->display, False);
    const juce::Rectangle<int> screen(0, 0, DisplayWidth(x->display, x->screen),
                                      DisplayHeight(x->display, x->screen));
    // The image is read from the root, so whatever covers the window on screen is in it too; the
    // area is clipped to the screen, and nothing comes back when none of it is on screen.
    const auto area = window != 0 ? getWindowBounds(window).getIntersection(screen) : screen;
    if (area.isEmpty())
        return {};
    XImage* picture = XGetImage(x->display, x->root, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (picture == nullptr)
        return {};
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < area.getHeight(); ++row)
            for (int column = 0; column < area.getWidth(); ++column)
            {
                // Red, green and blue come from bits 16–23, 8–15 and 0–7 of each pixel value.
                const auto value = XGetPixel(picture, column, row);
                pixels.setPixelColour(column, row,
                                      juce::Colour((juce::uint8) ((value >> 16) & 0xff),
                                                   (juce::uint8) ((value >> 8) & 0xff), (juce::uint8) (value & 0xff)));
            }
    }
    XDestroyImage(picture);
    return image;
}

namespace
{
bool writePng(const juce::Image& image, const juce::File& file)
{
    if (!image.isValid())
        return false;
    file.getParentDirectory().createDirectory();
    // FileOutputStream writes after the end of an existing file, so an old file is removed first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat format;
    return stream.openedOk() && format.writeImageToStream(image, stream);
}
} // namespace

bool keepImage(const juce::Image& image, const juce::String& name)
{
    // The name gets .png appended and lands in screenshotFolder.
    return writePng(image, RealProgram::screenshotFolder().getChildFile(name + ".png"));
}

namespace
{
Display* openDisplay(const juce::String& displayName)
{
    // An empty name makes Xlib use the DISPLAY variable.
    return XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
}
} // namespace

std::vector<unsigned long> readWindowProperty(const juce::String& displayName, unsigned long window, const char* name)
{
    std::vector<unsigned long> items;
    auto* display = openDisplay(displayName);
    if (display == nullptr)
        return items;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Up to 1 << 20 32-bit units are read; format-32 values come as longs, one per item.
    if (XGetWindowProperty(display, (Window) window, XInternAtom(display, name, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
        XFree(data);
    }
    // The items are copied out before the connection closes.
    XCloseDisplay(display);
    return items;
}

juce::Image windowIcon(const juce::String& displayName, unsigned long window)
{
    const auto values = readWindowProperty(displayName, window, "_NET_WM_ICON");
    // _NET_WM_ICON holds width, height, then width × height ARGB values; only the first icon is
    // read, and a property too short for its stated size gives no image. Example: a 2×2 icon needs
    // at least 6 values, its pixels being values 2 to 5.
    if (values.size() <= 2 || values[0] == 0 || values[1] == 0 || values[0] * values[1] > values.size() - 2)
        return {};
    juce::Image icon(juce::Image::ARGB, (int) values[0], (int) values[1], true);
    for (int py = 0; py < icon.getHeight(); ++py)
        for (int px = 0; px < icon.getWidth(); ++px)
            icon.setPixelAt(px, py, juce::Colour((juce::uint32) values[2 + (size_t) py * values[0] + (size_t) px]));
    return icon;
}

unsigned long internAtom(const juce::String& displayName, const char* name)
{
    auto* display = openDisplay(displayName);
    if (display == nullptr)
        return 0;
    // The atom belongs to the server, so its number holds on any connection to it.
    const auto atom = XInternAtom(display, name, False);
    XCloseDisplay(display);
    return atom;
}

bool RealProgram::saveScreenshot(const juce::File& file, unsigned long window)
{
    return writePng(screenshot(window), file);
}

bool RealProgram::keepScreenshot(unsigned long window, const juce::String& name)
{
    return saveScreenshot(screenshotFolder().getChildFile(name + ".png"), window);
}

juce::File RealProgram::screenshotFolder()
{
    // A non-empty SONAVIRE_SCREENSHOTS wins; otherwise a folder in the build directory fixed at
    // build time.
    if (const char* folder = std::getenv("SONAVIRE_SCREENSHOTS"); folder != nullptr && *folder != 0)
        return juce::File(juce::String::fromUTF8(folder));
    return juce::File(SONAVIRE_BUILD_DIR).getChildFile("screenshots");
}

bool RealProgram::focusWindow(unsigned long window, int timeoutMs)
{
    if (x->display == nullptr)
        return false;
    // RevertToParent moves focus to the parent if the window goes away; then the focus is polled
    // until the server reports this window.
    XSetInputFocus(x->display, (Window) window, RevertToParent, CurrentTime);
    XSync(x->display, False);
    return waitUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(x->display, &focus, &revert);
        return focus == (Window) window;
    }, timeoutMs);
}

unsigned long RealProgram::openWindowOfAnotherProgram()
{
    if (x->display == nullptr)
        return 0;
    constexpr int size = 16;
    // A 16×16 window in the bottom right corner of the screen.
    const int left = DisplayWidth(x->display, x->screen) - size;
    const int top = DisplayHeight(x->display, x->screen) - size;
    const Window window = XCreateSimpleWindow(x->display, x->root, left, top, size, size, 0, 0, 0);
    // Placed where it asks to be, by a window manager too.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = left;
    hints.y = top;
    hints.width = hints.height = size;
    XSetWMNormalHints(x->display, window, &hints);
    // Key and focus events are selected on this connection, where takeKeysTypedInto and
    // takeFocusLossesOf take them from the queue.
    XSelectInput(x->display, window, KeyPressMask | FocusChangeMask);
    // The window stays until the main connection closes in stopAll.
    XMapRaised(x->display, window);
    XSync(x->display, False);
    // 0 when the window is not viewable before waitUntil's deadline.
    return waitUntil(
               [&]
               {
                   XWindowAttributes attributes{};
                   return XGetWindowAttributes(x->display, window, &attributes) != 0
                          && attributes.map_state == IsViewable;
               })
               ? (unsigned long) window
               : 0;
}

namespace
{
// Takes the events of the type that the server has sent the window so far out of the queue; how many of them count.
int takeEventsOf(Display* display, unsigned long window, int type, const std::function<bool(const XEvent&)>& counts)
{
    if (display == nullptr)
        return 0;
    // The server has sent every event of what was sent to it before: they are in the queue.
    XSync(display, False);
    int counted = 0;
    XEvent event;
    // Events of other types or other windows stay in the queue.
    while (XCheckTypedWindowEvent(display, (Window) window, type, &event))
        if (counts(event))
            ++counted;
    return counted;
}
} // namespace

int RealProgram::takeKeysTypedInto(unsigned long windowOfAnotherProgram)
{
    return takeEventsOf(x->display, windowOfAnotherProgram, KeyPress, [](const XEvent&) { return true; });
}

int RealProgram::takeFocusLossesOf(unsigned long windowOfAnotherProgram)
{
    // Its gains only fill the queue.
    takeEventsOf(x->display, windowOfAnotherProgram, FocusIn, [](const XEvent&) { return true; });
    // Only normal or grab-time focus changes count, and not moves into the window's own children
    // or pointer-related ones.
    return takeEventsOf(x->display, windowOfAnotherProgram, FocusOut,
                        [](const XEvent& event)
                        {
                            return (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
                                   && event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer;
                        });
}

void RealProgram::nudgeMouse(unsigned long window)
{
    // Example: for a window 400 wide the pointer goes to (380, 10) and then (379, 10), two
    // distinct positions, so at least one is a movement.
    const int right = getWindowBounds(window).getWidth() - 20;
    moveMouse(window, {right, 10});
    moveMouse(window, {right - 1, 10});
}

void RealProgram::pressKeyIn(unsigned long window, const juce::String& combination)
{
    // Focus first so the keys go to this window; the pointer is nudged inside it afterwards.
    focusWindow(window);
    pressKey(combination);
    nudgeMouse(window);
}

void RealProgram::clickIn(unsigned long window, juce::Point<int> position)
{
    click(window, position);
    nudgeMouse(window);
}

bool RealProgram::chooseFromMenu(unsigned long window, int menuIndex, int item, const juce::String& screenshotName)
{
    // The menu titles are 40, 40, 80 and 50 pixels wide.
    const int centres[] = {20, 60, 120, 185};
    const auto windowsBefore = getWindows().size();
    focusWindow(window);
    // The menu opens while the program handles the click. The bar takes no click until it has handled the
    // close of the menu before (posted as a message, which a busy program may handle after the click), so
    // the title is clicked again while no menu has opened.
    if (!waitUntil(
            [&]
            {
                // Each centre is the widths before it plus half its own: 20, 40 + 20 = 60, 80 + 40
                // = 120, 160 + 25 = 185; menuIndex is clamped to 0–3.
                clickIn(window, {centres[juce::jlimit(0, 3, menuIndex)], 10});
                // The menu counts as open once the program has handled the click and shows more
                // windows than before.
                return waitUntilHandled(window) && getWindows().size() > windowsBefore;
            }))
        return false;
    // item > 0 presses Down that many times, item < 0 Up, and 0 presses neither.
    for (int i = 0; i < std::abs(item); ++i)
        pressKey(item > 0 ? "Down" : "Up");
    nudgeMouse(window);
    // The screenshot is of the whole screen, menu included, taken before Return picks the entry.
    if (screenshotName.isNotEmpty())
        keepScreenshot(0, screenshotName);
    pressKey("Return");
    nudgeMouse(window);
    return true;
}

void RealProgram::chooseInChooser(unsigned long chooser, const juce::File& file)
{
    const auto bounds = getWindowBounds(chooser);
    focusWindow(chooser);
    // Clicks at the horizontal middle 62 px above the bottom edge, then types the full path and
    // confirms.
    clickIn(chooser, {bounds.getWidth() / 2, bounds.getHeight() - 62});
    typeText(file.getFullPathName());
    pressKey("Return");
    nudgeMouse(chooser);
}

bool RealProgram::waitUntilHandled(unsigned long window, int timeoutMs)
{
    // An empty drag over (1, 1) that is never dropped: any XdndStatus answer, even a refusal,
    // shows the program's event loop has reached it, so only noAnswer gives false.
    return dragFilesOver(window, {1, 1}, {}, timeoutMs, false) != DropOutcome::noAnswer;
}

bool RealProgram::waitUntilAtRest(int timeoutMs)
{
    // On Linux a process's main thread has the process id, so /proc/<pid> describes it.
    const juce::File mainThread("/proc/" + juce::String(pid));
    // Both checks must hold in the same poll.
    return waitUntil(
        [&] { return hasNoTimerArmed(pid) && sleepsInPollWithoutDeadline(mainThread); },
        timeoutMs);
}

void RealProgram::requestBounds(unsigned long window, juce::Rectangle<int> bounds)
{
    if (x->display == nullptr)
        return;
    if (!hasWindowManager())
    {
        // Without a window manager the window is moved directly.
        XMoveResizeWindow(x->display, (Window) window, bounds.getX(), bounds.getY(), (unsigned) bounds.getWidth(),
                          (unsigned) bounds.getHeight());
        flush();
        return;
    }
    // Static gravity: the position is the client area's, not the frame's. All four values given, asked for
    // by a pager (source 2).
    constexpr long allGiven = (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom(x->display, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = StaticGravity | allGiven | (2 << 12);
    event.xclient.data.l[1] = bounds.getX();
    event.xclient.data.l[2] = bounds.getY();
    event.xclient.data.l[3] = bounds.getWidth();
    event.xclient.data.l[4] = bounds.getHeight();
    XSendEvent(x->display, x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    flush();
}

RealProgram::DropOutcome RealProgram::dropFiles(unsigned long target, juce::Point<int> position,
                                                const juce::StringArray& paths, int timeoutMs)
{
    return dragFilesOver(target, position, paths, timeoutMs, true);
}

RealProgram::DropOutcome RealProgram::dragFilesOver(unsigned long target, juce::Point<int> position,
                                                    const juce::StringArray& paths, int timeoutMs, bool dropWhenTaken)
{
    // What went out on our own connection reaches the program before the drag that follows on the next.
    if (x->display != nullptr)
        XSync(x->display, False);
    // The drag connection is opened on first use and kept until stopAll.
    if (x->drags == nullptr)
        x->drags = XOpenDisplay(displayName.toRawUTF8());
    Display* display = x->drags;
    if (display == nullptr)
        return DropOutcome::noAnswer;
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom enter = atom("XdndEnter"), positionAtom = atom("XdndPosition"), status = atom("XdndStatus"),
               drop = atom("XdndDrop"), leave = atom("XdndLeave"), finished = atom("XdndFinished"),
               selection = atom("XdndSelection"), copy = atom("XdndActionCopy"), uriList = atom("text/uri-list");

    // As file managers write them: every byte of the name but the unreserved ones escaped.
    std::string bytes;
    for (const auto& path : paths)
    {
        bytes += "file://";
        for (const char c : platform::fileNameBytes(path))
        {
            if (std::isalnum((unsigned char) c) != 0 || std::strchr("/-._~", c) != nullptr)
                bytes += c;
            else
                bytes += "%" + juce::String::toHexString((juce::uint8) c).paddedLeft('0', 2).toUpperCase().toStdString();
        }
        bytes += "\r\n";
    }
    // XdndPosition carries root coordinates.
    const auto screenPosition = getWindowBounds(target).getPosition() + position;

    // A fresh source window per drag owns XdndSelection, so the program's requests for the data
    // come to this connection.
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    const auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = (Window) target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        // Every XDND message names the source window in its first data word.
        event.xclient.data.l[0] = (long) source;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, (Window) target, False, NoEventMask, &event);
        XFlush(display);
    };

    // Serves the window's requests for the file list until a message of the type arrives for this drag's
    // source or time runs out; a window that has gone, or a program that has ended, answers nothing.
    const auto awaitMessage = [&](Atom type) -> std::optional<XClientMessageEvent> {
        // Each wait gets the full timeoutMs of its own.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (XPending(display) == 0)
            {
                XWindowAttributes attributes{};
                // With type None it returns as soon as the queue is empty, so it only serves what
                // is already pending.
                if (type == None || XGetWindowAttributes(display, (Window) target, &attributes) == 0 || !isRunning())
                    return std::nullopt;
                const int fd = ConnectionNumber(display);
                fd_set set;
                FD_ZERO(&set);
                FD_SET(fd, &set);
                timeval wait{0, 20000};
                // select waits up to 20 ms for the connection to become readable.
                select(fd + 1, &set, nullptr, nullptr, &wait);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
            {
                const auto& request = event.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.display = display;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                // Requests for any type but text/uri-list are answered with no property, which
                // refuses them.
                reply.xselection.property = None;
                if (request.target == uriList)
                {
                    XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bytes.data()), (int) bytes.size());
                    reply.xselection.property = request.property;
                }
                XSendEvent(display, request.requestor, False, NoEventMask, &reply);
                XFlush(display);
            }
            else if (event.type == ClientMessage && event.xclient.message_type == type
                     && event.xclient.window == source)
            {
                // Only messages addressed to this drag's source count; answers to earlier drags
                // are passed over.
                return event.xclient;
            }
        }
        return std::nullopt;
    };

    // What earlier drags were still sent is served or passed over first.
    awaitMessage(None);
    auto outcome = DropOutcome::noAnswer;
    // Version 3 in the top byte of the second word; the first and only type offered is
    // text/uri-list.
    send(enter, 3L << 24, (long) uriList, None, None);
    // The position is packed as x << 16 | y, with copy as the action asked for.
    send(positionAtom, 0, (screenPosition.x << 16) | screenPosition.y, CurrentTime, (long) copy);
    if (const auto reply = awaitMessage(status))
    {
        // Bit 0 of the status's second word says whether the target takes the drop.
        if (dropWhenTaken && (reply->data.l[1] & 1) != 0)
        {
            send(drop, 0, CurrentTime, 0, 0);
            // Without XdndFinished the outcome stays noAnswer although the drop was sent.
            if (awaitMessage(finished))
                outcome = DropOutcome::dropped;
        }
        else
        {
            // A refusal, or a probe that must not drop, ends the drag with XdndLeave.
            send(leave, 0, 0, 0, 0);
            outcome = DropOutcome::refused;
        }
    }
    return outcome;
}

void RealProgram::closeWindow(unsigned long window)
{
    if (x->display == nullptr)
        return;
    // The WM_DELETE_WINDOW message a window manager's close sends; it works without one, since
    // startServer interned both atoms.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom(x->display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(x->display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x->display, (Window) window, False, NoEventMask, &event);
    flush();
}

int RealProgram::closeAndWaitForExit(unsigned long window)
{
    const auto shown = [&] {
        for (const auto& entry : getWindows())
            if (entry.first == window)
                return true;
        return false;
    };
    // Closed again while the window stays; once it has gone the program is on its way out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(hangMs);
    // Each round sends the close and waits 1 s; it repeats while the window is still listed and
    // hangMs has not passed.
    do
    {
        closeWindow(window);
        if (const int code = waitForExit(1000); code != -1)
            return code;
    } while (shown() && std::chrono::steady_clock::now() < end);
    // A last wait with waitForExit's default timeout; -1 means the program still runs.
    const int code = waitForExit();
    if (code == -1)
    {
        // What each of the program's threads waits in, for whoever reads the failure.
        const juce::File tasks("/proc/" + juce::String(pid) + "/task");
        // For each thread: its id, name, kernel wait channel and the system call number it sits
        // in.
        for (const auto& task : tasks.findChildFiles(juce::File::findDirectories, false))
            std::fprintf(stderr, "still running: thread %s (%s) in %s, system call %s\n", task.getFileName().toRawUTF8(),
                         task.getChildFile("comm").loadFileAsString().trim().toRawUTF8(),
                         task.getChildFile("wchan").loadFileAsString().trim().toRawUTF8(),
                         task.getChildFile("syscall").loadFileAsString().upToFirstOccurrenceOf(" ", false, false).trim().toRawUTF8());
    }
    return code;
}

void RealProgram::sendSignal(int signal)
{
    // Only a child not yet reaped is signalled, so a reused process id never gets the signal.
    if (pid > 0 && exitStatus == -1)
        kill(pid, signal);
}

int RealProgram::waitForExit(int timeoutMs)
{
    // The status is fetched once and kept; later calls return it without waiting.
    if (pid > 0 && exitStatus == -1)
        exitStatus = waitForChild(pid, timeoutMs);
    return pid > 0 ? exitStatus : -1;
}

bool RealProgram::isRunning()
{
    if (pid <= 0 || exitStatus != -1)
        return false;
    // A zero timeout checks once; a reap here also records the exit status.
    return waitForExit(0) == -1;
}

void RealProgram::pauseWindowManager()
{
    // SIGSTOP freezes openbox until resumeWindowManager.
    if (windowManagerPid > 0)
        kill(windowManagerPid, SIGSTOP);
}

void RealProgram::resumeWindowManager()
{
    // The hold is released before the manager is continued.
    if (hold != nullptr)
        hold->release();
    if (windowManagerPid > 0)
        kill(windowManagerPid, SIGCONT);
}

void RealProgram::holdWindowManagerAfterNextFraming()
{
    if (hold != nullptr)
        hold->holdAfterNextFraming();
}

bool RealProgram::waitUntilWindowManagerHeld(int timeoutMs)
{
    return hold != nullptr && hold->waitUntilHolding(timeoutMs);
}

void RealProgram::stopAll()
{
    // The program's whole process group goes first.
    if (pid > 0 && exitStatus == -1)
        stopChild(pid, true);
    // A stopped or held window manager would take its end only when it went on.
    resumeWindowManager();
    // Does nothing when no manager was started or it was already reaped.
    stopChild(windowManagerPid, false);
    hold.reset();
    // Closing the connections destroys the windows made on them, the drag sources and the other
    // program's window among them.
    if (x->display != nullptr)
        XCloseDisplay(x->display);
    x->display = nullptr;
    if (x->drags != nullptr)
        XCloseDisplay(x->drags);
    x->drags = nullptr;
    // For a shared display no server was started here, and stop does nothing.
    server.stop();
    // Deleting the own folder also removes a fresh config home and the output log.
    ownFolder.deleteRecursively();
}
} // namespace testsupport
