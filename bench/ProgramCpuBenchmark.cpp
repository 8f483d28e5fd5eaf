// CPU share of the real program (all its threads) while it waits:
//  1. during a Receive Library from an instrument that answers each message after 2 ms, with the
//     communication dialog shown (from the key press to the dialog gone);
//  2. idle with the instrument connected: the main window alone, the preferences dialog open, the file
//     chooser open, and the communication dialog showing a failed transfer.
// The instrument runs in this process on the MIDI socket bridge; the program runs on the X server of
// $DISPLAY and is driven with key presses through the XTest extension. Beside the CPU share, how often the
// program's threads woke up (gave up the CPU to wait), all threads (also those that ended meanwhile) and the
// main thread alone. Every run measures every case; the table gives the median and range over the runs.
// A second build of the program (say, one built from main) takes turns with the first, so both see the
// same load.
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_program_cpu <program> [runs] [idle seconds] [other build]
#include "bench/ProgramOnScreen.h"
#include "tools/simulator/BridgeInstrumentServer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using bench::Clock;
using bench::ProgramOnScreen;
using simulator::MessageKind;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (Clock::now() >= end)
            return false;
        pause(2);
    }
    return true;
}

// Nanoseconds the process has run on a CPU: all its threads, also those that have ended.
long long cpuNanoseconds(pid_t pid)
{
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return 0;
    return (long long) time.tv_sec * 1000000000LL + time.tv_nsec;
}

// Times the program's threads gave up the CPU to wait since the counter was made: all of them and the main thread
// alone. The kernel counts them per thread and forgets a thread's count when it ends, so every thread's count is
// read every 10 ms and an ended thread keeps the count last read: what it did in its last 10 ms is lost, and so
// is a thread that lived less than that.
class WakeUpCounter
{
public:
    explicit WakeUpCounter(pid_t p) : pid(p)
    {
        read();
        atStart = counts;
        sampler = std::thread([this] {
            while (!stopping)
            {
                pause(10);
                read();
            }
        });
    }

    ~WakeUpCounter() { stop(); }

    // Stops reading; the counts since the start, all threads (first) and the main thread (second).
    std::pair<long, long> stop()
    {
        if (sampler.joinable())
        {
            stopping = true;
            sampler.join();
            read();
        }
        std::pair<long, long> since{0, 0};
        for (const auto& [thread, count] : counts)
        {
            const auto before = atStart.find(thread);
            const long added = count - (before != atStart.end() ? before->second : 0); // a new thread starts at 0
            since.first += added;
            if (thread == pid)
                since.second += added;
        }
        return since;
    }

private:
    void read()
    {
        const juce::File tasks("/proc/" + juce::String(pid) + "/task");
        for (const auto& task : tasks.findChildFiles(juce::File::findDirectories, false))
            for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
                if (line.startsWith("voluntary_ctxt_switches:"))
                    counts[task.getFileName().getIntValue()] =
                        (long) line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    }

    const pid_t pid;
    std::map<int, long> counts, atStart;
    std::atomic<bool> stopping{false};
    std::thread sampler;
};

// The program's CPU over a stretch of wall time, as a share of one core, and its wake-ups a second.
struct Share
{
    pid_t pid;
    // The counter reads every thread's status first: the stretch starts once that is done.
    WakeUpCounter wakeUps;
    long long cpuStart;
    Clock::time_point start = Clock::now();

    explicit Share(pid_t p) : pid(p), wakeUps(p), cpuStart(cpuNanoseconds(p)) {}

    double seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

    double percent() const { return 100.0 * (double) (cpuNanoseconds(pid) - cpuStart) / 1e9 / seconds(); }

    // All threads' wake-ups a second, and the main thread's; ends the counting.
    std::pair<double, double> wakeUpsPerSecond()
    {
        const auto elapsed = seconds();
        const auto counted = wakeUps.stop();
        return {(double) counted.first / elapsed, (double) counted.second / elapsed};
    }
};

// One start of the program against the instrument, with its own preferences (automatic receive off).
ProgramOnScreen::Options programOptions(const juce::File& executable, const juce::File& scratch,
                                        const juce::String& socket)
{
    ProgramOnScreen::Options options;
    options.executable = executable;
    options.scratch = scratch;
    options.configHome = bench::makeProgramConfig(scratch, 1);
    options.bridgeSocket = socket;
    return options;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

// CPU share and wake-ups a second (all threads, main thread) of one case.
struct Case
{
    std::vector<double> percent, wakeUps, mainWakeUps;

    void add(Share& share)
    {
        percent.push_back(share.percent());
        const auto rates = share.wakeUpsPerSecond();
        wakeUps.push_back(rates.first);
        mainWakeUps.push_back(rates.second);
    }
};

struct Figures
{
    Case transfer, started, idle, preferences, chooser, failed;
    std::vector<double> transferSeconds;
};

// Asks for the library until the first request reaches the instrument (the first Ctrl+L may come before the
// search has found it: the dialog then says so and is closed). The share counts from the key press that
// started the transfer, the pointer moved into the window before; null when none did.
std::unique_ptr<Share> startReceive(ProgramOnScreen& program, unsigned long window,
                                    simulator::SimulatedInstrument& instrument)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        program.movePointerInto(window);
        pause(50);
        auto share = std::make_unique<Share>(program.getPid());
        program.pressKey("Control_L", "l");
        if (waitUntil([&] { return instrument.getCount(MessageKind::programRequest) > 0; }, 3000))
            return share;
        if (const auto dialog = program.waitForWindow("Receive Library", 3000))
            program.pressKeyIn(dialog, nullptr, "Return");
        pause(1000);
    }
    return nullptr;
}

bool isShowing(ProgramOnScreen& program, const juce::String& titleStart)
{
    for (const auto& [window, title] : program.windows())
        if (title.startsWith(titleStart))
            return true;
    return false;
}

bool runOnce(const juce::File& executable, const juce::File& scratch, int idleSeconds, Figures& figures)
{
    simulator::SimulatedInstrument instrument;
    instrument.setReplyDelayMs(2);
    const auto socket = scratch.getChildFile("instrument.sock").getFullPathName();
    scratch.getChildFile("instrument.sock").deleteFile();
    simulator::BridgeInstrumentServer server(instrument, socket.toStdString());
    if (!server.start())
        return false;

    ProgramOnScreen program(programOptions(executable, scratch, socket));
    const auto window = program.waitForWindow("sonavire");
    if (window == 0)
        return false;
    waitUntil([&] { return instrument.getCount(MessageKind::searchRequest) > 0; }, 5000);
    pause(500);

    const auto measureIdle = [&](Case& into) {
        pause(500);
        Share idle(program.getPid());
        pause(idleSeconds * 1000);
        into.add(idle);
    };
    // 0. Idle right after the start, the instrument found, the pointer resting on the window.
    if (idleSeconds > 0)
    {
        program.movePointerInto(window);
        pause(3500);
        measureIdle(figures.started);
    }

    // 1. The transfer, from the key press to the dialog gone (it closes itself once the library is in).
    const auto transfer = startReceive(program, window, instrument);
    if (transfer == nullptr)
        return false;
    if (!waitUntil([&] { return instrument.getCount(MessageKind::octaveRequest) == 6; }, 60000))
        return false;
    if (!waitUntil([&] { return !isShowing(program, "Receive Library"); }, 10000))
        return false;
    figures.transfer.add(*transfer);
    figures.transferSeconds.push_back(transfer->seconds());
    if (idleSeconds <= 0)
        return true;

    // 2. Idle: the dialog has closed itself; the ports stay open.
    pause(1000);
    measureIdle(figures.idle);

    program.pressKeyIn(window, "Control_L", "comma");
    if (const auto dialog = program.waitForWindow("Preferences", 5000))
    {
        measureIdle(figures.preferences);
        program.pressKeyIn(dialog, nullptr, "Escape");
    }
    else
    {
        for (const auto& [other, title] : program.windows())
            std::printf("no preferences dialog; window \"%s\"\n", title.toRawUTF8());
    }
    pause(500);

    // The received library is unsaved, so Open asks about it first; No (the button after Yes) goes on to the
    // chooser, which alone is measured.
    program.pressKeyIn(window, "Control_L", "o");
    if (const auto question = program.waitForWindow("Unsaved changes", 5000))
    {
        program.pressKeyIn(question, nullptr, "Tab");
        program.pressKeyIn(question, nullptr, "space");
    }
    if (program.waitForWindow("Open a library", 5000) != 0)
        measureIdle(figures.chooser);
    else
        for (const auto& [other, title] : program.windows())
            std::printf("no file chooser; window \"%s\"\n", title.toRawUTF8());
    for (const auto& [other, title] : program.windows())
        if (other != window)
            program.pressKeyIn(other, nullptr, "Escape");
    pause(500);

    // The instrument stops answering: the dialog shows the failure and waits for OK.
    instrument.injectFault(MessageKind::programRequest, 0, simulator::Fault::silence);
    instrument.clearLog();
    if (startReceive(program, window, instrument) != nullptr)
    {
        // Failed once nothing more is asked for a while (the time-out and any second try are over).
        int asked = -1;
        for (int i = 0; i < 10 && asked != instrument.getCount(MessageKind::programRequest); ++i)
        {
            asked = instrument.getCount(MessageKind::programRequest);
            pause(3000);
        }
        measureIdle(figures.failed);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: bench_program_cpu <program> [runs] [idle seconds] [other build]\n");
        return 2;
    }
    const juce::File executable(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int idleSeconds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 10;
    const auto other = argc > 4 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[4]) : juce::File();

    if (std::getenv("DISPLAY") == nullptr)
    {
        std::fprintf(stderr, "no X server: run under xvfb-run\n");
        return 1;
    }
    const auto scratch = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("sonavire-cpu-bench", "", false);
    scratch.createDirectory();

    std::printf("load average at the start: %s\n",
                juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false).toRawUTF8());
    Figures figures, otherFigures;
    for (int run = 0; run < runs; ++run)
    {
        if (!runOnce(executable, scratch, idleSeconds, figures))
            std::printf("run %d failed\n", run + 1);
        if (other != juce::File() && !runOnce(other, scratch, idleSeconds, otherFigures))
            std::printf("run %d of the other build failed\n", run + 1);
    }
    std::printf("load average at the end: %s\n",
                juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false).toRawUTF8());

    const auto range = [](const std::vector<double>& values) {
        return juce::String(median(values), 2) + " (" + juce::String(*std::min_element(values.begin(), values.end()), 2)
               + "-" + juce::String(*std::max_element(values.begin(), values.end()), 2) + ")";
    };
    const auto line = [&](const char* name, const Case& values) {
        if (values.percent.empty())
            std::printf("%-50s %s\n", name, "not measured");
        else
            std::printf("%-50s %3zu %22s %22s %22s\n", name, values.percent.size(), range(values.percent).toRawUTF8(),
                        range(values.wakeUps).toRawUTF8(), range(values.mainWakeUps).toRawUTF8());
    };
    const auto table = [&](const Figures& shown) {
        std::printf("%-50s %3s %22s %22s %22s\n", "median (lowest-highest)", "runs", "CPU % of one core",
                    "wake-ups/s", "main thread wake-ups/s");
        line("Receive Library, 2 ms answers, key to dialog gone", shown.transfer);
        std::printf("%-50s     %.2f s\n", "  its wall time", median(shown.transferSeconds));
        line("idle after the start, pointer resting on the window", shown.started);
        line("idle, instrument connected, main window only", shown.idle);
        line("idle, preferences dialog open", shown.preferences);
        line("idle, file chooser open", shown.chooser);
        line("idle, communication dialog showing a failure", shown.failed);
    };
    table(figures);
    if (other != juce::File())
    {
        std::printf("\nthe other build, in turns with the first:\n");
        table(otherFigures);
    }

    scratch.deleteRecursively();
    return 0;
}
