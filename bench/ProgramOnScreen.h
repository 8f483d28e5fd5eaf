#pragma once

// The real program on the X server of $DISPLAY, started by a benchmark and watched from outside: its windows,
// key presses and clicks through the XTest extension, and what the screen shows in answer (a window mapped,
// the last drawing into a window). No X headers here: their macros clash with the program's own names.
#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace bench
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start);

// A preferences folder ($XDG_CONFIG_HOME) below the scratch folder for the real program: automatic receive off,
// the main window at (100, 50) and 700 pixels high unless the entries say otherwise, and the preset folder
// holding the factory library and libraries - 1 copies of it under other identities (the size and content of
// real preset files). The folder's name tells the number of libraries; made again on every call.
juce::File makeProgramConfig(const juce::File& scratch, int libraries,
                             const std::vector<std::pair<juce::String, juce::String>>& entries = {});

class ProgramOnScreen
{
public:
    struct Options
    {
        juce::File executable;
        // The preferences folder ($XDG_CONFIG_HOME).
        juce::File configHome;
        // The runtime and temporary folders are made below it.
        juce::File scratch;
        // The MIDI bridge's socket; a path nobody listens on leaves the program without an instrument.
        juce::String bridgeSocket;
        juce::StringArray arguments;
    };

    // Starts the program; startedAt() is the moment before the fork.
    explicit ProgramOnScreen(const Options& options);
    // Kills the program (SIGKILL: it writes nothing on the way out) and waits for it.
    ~ProgramOnScreen();

    ProgramOnScreen(const ProgramOnScreen&) = delete;
    ProgramOnScreen& operator=(const ProgramOnScreen&) = delete;

    bool isStarted() const noexcept { return pid > 0; }
    pid_t getPid() const noexcept { return pid; }
    Clock::time_point startedAt() const noexcept { return start; }

    // Milliseconds from the start to the first top-level window mapped on the display (the window manager's frame
    // when one runs); -1 when none was within the time.
    double waitForFirstMap(int timeoutMs = 20000);
    // After waitForFirstMap: milliseconds from the start to the first drawing into that window (the program's own
    // window inside the frame) after which it shows content, not a blank area: at least minColours colours at
    // the points of an 8-pixel grid. -1 when it did not within the time (from the start).
    double waitForFirstContent(int minColours = 8, int timeoutMs = 20000);

    // The program's mapped top-level windows (found by _NET_WM_PID on a server without a window manager), with
    // their titles.
    std::vector<std::pair<unsigned long, juce::String>> windows();
    // A window whose title starts with the text, once it has settled for settleMs; 0 when none came within the time.
    unsigned long waitForWindow(const juce::String& titleStart, int timeoutMs = 20000, int settleMs = 300);
    // The window's size.
    std::pair<int, int> sizeOf(unsigned long window);

    // Keys go to the window under the pointer on a server without a window manager: the pointer goes into the
    // window first (to a point, in window coordinates).
    void movePointerInto(unsigned long window, int x = 300, int y = 200);
    void pressKeyIn(unsigned long window, const char* modifier, const char* key);
    // The key at once, to the window the pointer was moved into before (and has settled in).
    void pressKey(const char* modifier, const char* key);
    void clickIn(unsigned long window, int x, int y);
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    void closeWindow(unsigned long window);

    // What the screen showed after a key press, in milliseconds from the moment the X server had the key; -1 for
    // what did not happen.
    struct Response
    {
        double firstMapMs = -1;       // a window made since the press mapped
        double lastMapMs = -1;        // the last such map (the toolkit may replace a window just shown)
        double newWindowFirstDrawnMs = -1; // the first drawing into a window made since the press
        double newWindowDrawnMs = -1;      // the last drawing into a window made since the press
        double lastDamageMs = -1;     // the last drawing into any of the windows before the screen rested
    };
    // Presses the key in the window and follows the screen until nothing was drawn into the window, nor into a
    // window made since the press, for quietMs (and the new window is mapped when one is awaited).
    Response respondTo(unsigned long window, const char* modifier, const char* key, bool awaitNewWindow,
                       int quietMs = 500, int timeoutMs = 20000);
    // Waits until nothing was drawn into the window for quietMs (or the time ran out).
    void waitUntilQuiet(unsigned long window, int quietMs = 500, int timeoutMs = 20000);

private:
    struct X;
    std::unique_ptr<X> x;
    pid_t pid = -1;
    Clock::time_point start;
    std::vector<std::string> environment;
};
} // namespace bench
