// Start-up of the real program: time from exec to its main window mapped (a blank window), to the first drawing
// after which the window shows its content, then to the program idle, and its resident memory then; with the
// factory preset library alone and with 10, 100, 300 and 1,000 installed preset libraries. The program runs on
// the X server of $DISPLAY (run the benchmark under xvfb-run), with no instrument; with --openbox a window
// manager runs there first (openbox, which sets up no XSETTINGS manager, as on most small desktops).
// --libraries=1,100 takes only those numbers of libraries. In the same run, taking turns with the program so
// both see the same load: xterm (when installed), and a second build of the program when one is given (say, one
// built from main). --in-turns takes the numbers of libraries in turns as well, run by run, and gives each one's
// time to the mapped window over the factory-only start's of the same turn.
//   xvfb-run -a bench_startup [--openbox] [--in-turns] [--libraries=...] <program> [runs] [other build]
#include "bench/ProgramOnScreen.h"
#include "tools/process-state/ProcessState.h"

#include <juce_events/juce_events.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using bench::millisecondsSince;

// Nanoseconds the process has run on a CPU: all its threads, also those that have ended.
long long cpuNanoseconds(pid_t pid)
{
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return -1;
    return (long long) time.tv_sec * 1000000000LL + time.tv_nsec;
}

long residentKilobytes(pid_t pid)
{
    long kilobytes = -1;
    if (FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr)
            if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1)
                break;
        std::fclose(file);
    }
    return kilobytes;
}

struct Run
{
    double mapped = -1, drawn = -1, idle = -1;
    long residentKb = -1;
};

// At rest: the main thread sleeps in poll() with no deadline and no timer is armed, so nothing but an event
// wakes it. xterm has no toolkit timers: for it, asleep in any wait.
bool atRest(pid_t pid, bool isProgram)
{
    const juce::File mainThread("/proc/" + juce::String(pid));
    if (!isProgram)
        return processstate::isAsleep(mainThread);
    return processstate::hasNoTimerArmed(pid) && processstate::sleepsInPollWithoutDeadline(mainThread);
}

// One start: exec, wait for a top-level window to be mapped, then (for the program) for its content to be drawn,
// then for idle: the start of the first 100 ms in
// which the program was at rest at every look (every 5 ms) and all its threads together used under 2 ms of CPU.
Run startOnce(const std::string& path, bool isProgram, const juce::File& config, const juce::File& scratch)
{
    bench::ProgramOnScreen::Options options;
    options.executable = juce::File(path);
    options.configHome = config;
    options.scratch = scratch;
    options.bridgeSocket = scratch.getChildFile("none.sock").getFullPathName();
    bench::ProgramOnScreen program(options);
    Run run;
    if (!program.isStarted())
        return run;
    const auto start = program.startedAt();
    const auto pid = program.getPid();
    run.mapped = program.waitForFirstMap();
    if (run.mapped >= 0 && isProgram)
        run.drawn = program.waitForFirstContent();

    double restingSince = -1;
    long long cpuThen = 0;
    while (run.mapped >= 0 && millisecondsSince(start) < 20000)
    {
        const double now = millisecondsSince(start);
        const long long cpu = cpuNanoseconds(pid);
        if (!atRest(pid, isProgram))
            restingSince = -1;
        else if (restingSince < 0)
            restingSince = now, cpuThen = cpu;
        else if (now - restingSince >= 100.0 && cpu - cpuThen < 2000000)
        {
            run.idle = restingSince;
            break;
        }
        else if (cpu - cpuThen >= 2000000)
            restingSince = now, cpuThen = cpu;
        usleep(5000);
    }
    run.residentKb = residentKilobytes(pid);
    return run;
}

// Starts openbox on the display and waits until it manages it (_NET_SUPPORTING_WM_CHECK on the root window).
pid_t startWindowManager(Display* display)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execlp("openbox", "openbox", (char*) nullptr);
        _exit(127);
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 1000; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        const bool managed = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                                &type, &format, &items, &remaining, &data)
                                 == Success
                             && items == 1;
        if (data != nullptr)
            XFree(data);
        if (managed)
            return pid;
        usleep(10000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Median and range of one figure over the runs; a run that did not reach it (-1) is counted apart.
struct Spread
{
    std::vector<double> values;
    int missed = 0;

    void add(double value)
    {
        if (value < 0)
            ++missed;
        else
            values.push_back(value);
    }

    juce::String text(const char* format) const
    {
        const auto missedText = missed > 0 ? ", " + juce::String(missed) + " not reached" : juce::String();
        if (values.empty())
            return "-" + missedText;
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const auto number = [format](double value) { return juce::String::formatted(format, value); };
        return number(sorted[sorted.size() / 2]) + " (" + number(sorted.front()) + "-" + number(sorted.back()) + ")"
               + missedText;
    }

    double median() const
    {
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
};

struct Figures
{
    Spread mapped, drawn, idle, resident;
    std::vector<double> mappedRuns; // in the order taken

    // xterm's drawing is not looked for.
    void add(const Run& run, bool isProgram = true)
    {
        mappedRuns.push_back(run.mapped);
        mapped.add(run.mapped);
        if (isProgram)
            drawn.add(run.drawn);
        idle.add(run.idle);
        resident.add((double) run.residentKb / 1024.0);
    }
};

void printRow(const juce::String& what, const Figures& figures)
{
    std::printf("%-34s %22s %22s %22s %22s\n", what.toRawUTF8(), figures.mapped.text("%.0f").toRawUTF8(),
                figures.drawn.text("%.0f").toRawUTF8(), figures.idle.text("%.0f").toRawUTF8(),
                figures.resident.text("%.1f").toRawUTF8());
}

// Runs taken in turns, pair by pair: the time to the mapped window of one over the other's.
void printRatios(const Figures& figures, const Figures& other,
                 const char* what = "  mapped, this / other, pair by pair")
{
    Spread ratios;
    for (size_t i = 0; i < figures.mappedRuns.size() && i < other.mappedRuns.size(); ++i)
        if (figures.mappedRuns[i] > 0 && other.mappedRuns[i] > 0)
            ratios.add(figures.mappedRuns[i] / other.mappedRuns[i]);
    std::printf("%-34s %22s\n", what, ratios.text("%.2f").toRawUTF8());
}

std::string pathOf(const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(argument).getFullPathName().toStdString();
}
} // namespace

int main(int argc, char** argv)
{
    bool withOpenbox = false;
    bool inTurns = false;
    std::vector<int> libraryCounts{1, 10, 100, 300, 1000};
    for (; argc > 1 && juce::String(argv[1]).startsWith("--"); --argc, ++argv)
    {
        const juce::String option(argv[1]);
        if (option == "--openbox")
            withOpenbox = true;
        else if (option == "--in-turns")
            inTurns = true;
        else if (option.startsWith("--libraries="))
        {
            libraryCounts.clear();
            for (const auto& count : juce::StringArray::fromTokens(option.fromFirstOccurrenceOf("=", false, false), ",", ""))
                libraryCounts.push_back(std::max(1, count.getIntValue()));
        }
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: bench_startup [--openbox] [--in-turns] [--libraries=1,10,100,300,1000] "
                             "<program> [runs] [other build of the program]\n");
        return 2;
    }
    const auto program = pathOf(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const auto other = argc > 3 ? pathOf(argv[3]) : std::string();
    const std::string xterm = "/usr/bin/xterm";
    const bool withXterm = access(xterm.c_str(), X_OK) == 0;

    juce::ScopedJuceInitialiser_GUI juce;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X server: run under xvfb-run\n");
        return 1;
    }
    const auto scratch = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("sonavire-startup-bench", "", false);
    scratch.createDirectory();
    const pid_t windowManager = withOpenbox ? startWindowManager(display) : 0;
    if (windowManager < 0)
    {
        std::fprintf(stderr, "openbox did not start\n");
        return 1;
    }

    const auto loadAverage = [] {
        return juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false);
    };
    std::printf("median (lowest-highest) of %d runs%s; load average at the start: %s\n", runs,
                withOpenbox ? ", under openbox" : "", loadAverage().toRawUTF8());
    std::printf("%-34s %22s %22s %22s %22s\n", "", "mapped (ms)", "drawn (ms)", "idle (ms)", "RSS (MB)");
    struct Case
    {
        int libraries;
        juce::File config;
        Figures figures, otherFigures, xtermFigures;
    };
    const auto prepare = [&](int libraries)
    {
        Case made{libraries, bench::makeProgramConfig(scratch, libraries), {}, {}, {}};
        startOnce(program, true, made.config, scratch); // warms the page cache
        if (!other.empty())
            startOnce(other, true, made.config, scratch);
        return made;
    };
    const auto runOnce = [&](Case& c)
    {
        c.figures.add(startOnce(program, true, c.config, scratch));
        if (!other.empty())
            c.otherFigures.add(startOnce(other, true, c.config, scratch));
        if (withXterm && c.libraries == 1)
            c.xtermFigures.add(startOnce(xterm, false, c.config, scratch), false);
    };
    const Case* factoryOnly = nullptr;
    const auto report = [&](Case& c)
    {
        const auto name = juce::String(c.libraries) + (c.libraries == 1 ? " (factory only)" : " preset libraries");
        printRow(name, c.figures);
        if (!other.empty())
        {
            printRow("  other build", c.otherFigures);
            printRatios(c.figures, c.otherFigures);
        }
        if (withXterm && c.libraries == 1)
            printRow("  xterm", c.xtermFigures);
        if (c.libraries == 1)
            factoryOnly = &c;
        else if (factoryOnly != nullptr)
        {
            std::printf("%-34s %.0f KB a library more than the factory library alone\n", "",
                        (c.figures.resident.median() - factoryOnly->figures.resident.median()) * 1024.0 /
                            (c.libraries - 1));
            // Only runs of the same turn face the same load.
            if (inTurns)
            {
                printRatios(c.figures, factoryOnly->figures, "  mapped, / factory only, turn by turn");
                if (!other.empty())
                    printRatios(c.otherFigures, factoryOnly->otherFigures, "  other build, / its factory only");
            }
        }
        std::fflush(stdout);
    };
    // In turns, each run goes through every number of libraries, so that a load that changes during the runs
    // weighs on all alike; else all runs of one number are taken before the next.
    std::vector<Case> cases;
    cases.reserve(libraryCounts.size());
    for (const int libraries : libraryCounts)
    {
        cases.push_back(prepare(libraries));
        if (inTurns)
            continue;
        for (int i = 0; i < runs; ++i)
            runOnce(cases.back());
        report(cases.back());
        cases.back().config.deleteRecursively();
    }
    if (inTurns)
    {
        for (int i = 0; i < runs; ++i)
            for (auto& c : cases)
                runOnce(c);
        for (auto& c : cases)
        {
            report(c);
            c.config.deleteRecursively();
        }
    }
    std::printf("load average at the end: %s\n", loadAverage().toRawUTF8());

    if (windowManager > 0)
    {
        kill(windowManager, SIGTERM);
        waitpid(windowManager, nullptr, 0);
    }
    XCloseDisplay(display);
    scratch.deleteRecursively();
    return 0;
}
