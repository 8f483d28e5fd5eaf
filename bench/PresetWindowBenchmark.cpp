// The preset window with 100 and 1,000 installed preset libraries (50,000 and 500,000 programs), in the benchmark's
// process: building the tree, the window made and its content painted into an image, libraries arriving in steps
// into an open window as a read in the background brings them, and scrolling through every program with all
// libraries open. With --program=<the built program>, also the real program's Ctrl+P, from the key to the window on
// the screen: with the libraries read, and with 1,000 while they are read after the start. Needs a display (run it
// under xvfb-run).
#include "BenchmarkHarness.h"
#include "WindowBenchmark.h"
#include "app/LayerConnections.h"
#include "bench/AgainstReference.h"
#include "bench/ProgramOnScreen.h"
#include "data/DataCenter.h"
#include "files/PresetFileManager.h"
#include "settings/PreferencesData.h"
#include "ui/kit/FontLibrary.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/presets/PresetWindowManager.h"

#include <algorithm>
#include <thread>

namespace
{
constexpr int fewLibraries = 100;
constexpr int manyLibraries = 1000;
// Libraries a step of a read in the background brings at most.
constexpr int librariesPerStep = x47390_file::PresetFileManager::maximumListedInOneStep;

juce::File realProgram;
juce::File scratchFolder;
juce::File realProgramConfigs[2];

x47390_data::PresetLibrary& presetLibrary() { return x47390_data::DataCenter::getInstance()->getPresetLibrary(); }

// The data centre's preset libraries, made again only when their number changes.
void usePresetLibraries(int count)
{
    auto& presets = presetLibrary();
    presets.setReadingProgress({});
    if (presets.getNumPresetData() == count)
        return;
    presets.clear();
    for (int i = 0; i < count; ++i)
    {
        auto preset = std::make_unique<x47390_data::PresetData>();
        preset->information.dataID = "BENCH-" + juce::String(i);
        preset->information.name = "Bench Library " + juce::String(i);
        preset->information.numOfProg = 500;
        for (int program = 0; program < x47390_data::PresetData::numPrograms; ++program)
            preset->getProgramData(program).setName("Prog " + juce::String(i) + "-" + juce::String(program));
        presets.addPresetData(std::move(preset));
    }
}

void buildTree(benchmark::State& state, int libraries)
{
    usePresetLibraries(libraries);
    PresetListComponent list;
    for (auto _ : state)
    {
        list.getTreeView().setRootItem(nullptr);
        list.rebuildTree();
        list.getTreeView().setRootItem(list.getRootItem());
    }
    state.counters["libraries"] = list.getRootItem()->getNumSubItems();
}

void showWindow(benchmark::State& state, int libraries)
{
    usePresetLibraries(libraries);
    auto* manager = x47390_ui::PresetWindowManager::getInstance();
    for (auto _ : state)
    {
        manager->showPresetWindow();
        auto* content = manager->getPresetWindow()->getContentComponent();
        // The first paint of what the window shows.
        benchmark::DoNotOptimize(content->createComponentSnapshot(content->getLocalBounds()));
        state.PauseTiming();
        manager->handleAsyncUpdate();
        state.ResumeTiming();
    }
}

// One iteration: 1,000 libraries arrive in steps of 16 (the most one step lists) into an open list with one library
// open, as a read in the background brings them. A step is what the message thread does for it: the list told, the tree laid out (the
// message loop run for 1 ms, which is counted) and the list painted. The time reported is the whole arrival; the
// counters the median and the longest step.
void librariesArrive(benchmark::State& state)
{
    usePresetLibraries(manyLibraries);
    auto& presets = presetLibrary();
    PresetListComponent list;
    list.setSize(250, 500);
    // What the benchmarks before left to the message loop is not the steps'.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    std::vector<double> steps;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto held = presets.takeAll();
        presets.setReadingProgress({0, manyLibraries});
        list.presetDataChanged();
        state.ResumeTiming();
        for (int done = 0; done < manyLibraries;)
        {
            const auto start = bench::Clock::now();
            for (const int end = std::min(done + librariesPerStep, manyLibraries); done < end; ++done)
                presets.addPresetData(std::move(held[(size_t) done]));
            presets.setReadingProgress({done, done < manyLibraries ? manyLibraries : 0});
            list.presetDataChanged();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            benchmark::DoNotOptimize(list.createComponentSnapshot(list.getLocalBounds()));
            steps.push_back(bench::millisecondsSince(start));
            if (done == librariesPerStep)
                list.getRootItem()->getSubItem(0)->setOpen(true); // the user's, not the step's
        }
    }
    std::sort(steps.begin(), steps.end());
    state.counters["step_median_ms"] = steps[steps.size() / 2];
    state.counters["step_longest_ms"] = steps.back();
}

// The processor time the process has used so far, all its threads, in clock ticks.
long long processorTicks(pid_t pid)
{
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    // After the name in brackets: the state is field 3, utime and stime fields 14 and 15.
    const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "");
    return fields.size() > 13 ? fields[11].getLargeIntValue() + fields[12].getLargeIntValue() : -1;
}

// Waits until the program has used no more than a tick of processor time for half a second: the read of its
// libraries after the start is over.
void waitUntilResting(pid_t pid)
{
    const auto end = bench::Clock::now() + std::chrono::seconds(30);
    auto before = processorTicks(pid);
    int restingLooks = 0;
    while (restingLooks < 5 && bench::Clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto now = processorTicks(pid);
        restingLooks = now - before <= 1 ? restingLooks + 1 : 0;
        before = now;
    }
}

// The real program with as many preset libraries, started afresh for each repetition and left to rest (its
// libraries read): Ctrl+P in its main window, as a user sees the first open, from the key reaching the X server to the preset window
// drawn on the screen (the time reported). The counters: the first and the last map of a new window (the toolkit
// may replace the window it has just shown), and the last drawing into any window before the screen rested.
void realProgramOpensWindow(benchmark::State& state, const juce::File& config)
{
    bench::ProgramOnScreen::Options options;
    options.executable = realProgram;
    options.configHome = config;
    options.scratch = scratchFolder;
    options.bridgeSocket = scratchFolder.getChildFile("none.sock").getFullPathName();
    for (auto _ : state)
    {
        bench::ProgramOnScreen program(options);
        const auto window = program.waitForWindow("sonavire");
        if (window == 0)
        {
            state.SkipWithError("the main window did not come");
            break;
        }
        program.movePointerInto(window);
        waitUntilResting(program.getPid());
        program.waitUntilQuiet(window);
        const auto response = program.respondTo(window, "Control_L", "p", true);
        if (response.newWindowDrawnMs < 0)
        {
            state.SkipWithError("no preset window came");
            break;
        }
        state.SetIterationTime(response.newWindowDrawnMs / 1000.0);
        state.counters["first_map_ms"] = response.firstMapMs;
        state.counters["last_map_ms"] = response.lastMapMs;
        state.counters["settled_ms"] = response.lastDamageMs;
    }
}

// The same with 1,000 libraries, Ctrl+P pressed as soon as the main window has mapped, while the libraries are
// read: from the key to the preset window's first drawing on the screen (the time reported). The counters: its
// first map, and its last drawing before the screen rested, which comes when the last libraries have arrived.
void realProgramOpensWindowDuringTheRead(benchmark::State& state)
{
    bench::ProgramOnScreen::Options options;
    options.executable = realProgram;
    options.configHome = realProgramConfigs[1];
    options.scratch = scratchFolder;
    options.bridgeSocket = scratchFolder.getChildFile("none.sock").getFullPathName();
    for (auto _ : state)
    {
        bench::ProgramOnScreen program(options);
        const auto window = program.waitForWindow("sonavire", 20000, 0);
        if (window == 0)
        {
            state.SkipWithError("the main window did not come");
            break;
        }
        program.movePointerInto(window);
        const auto response = program.respondTo(window, "Control_L", "p", true);
        if (response.newWindowFirstDrawnMs < 0)
        {
            state.SkipWithError("no preset window came");
            break;
        }
        state.SetIterationTime(response.newWindowFirstDrawnMs / 1000.0);
        state.counters["first_map_ms"] = response.firstMapMs;
        state.counters["last_drawn_ms"] = response.newWindowDrawnMs;
    }
}

// One step: move the view down by a page and paint the rows now visible.
void scrollTree(benchmark::State& state)
{
    usePresetLibraries(fewLibraries);
    PresetListComponent list;
    list.setSize(250, 500);
    auto* root = list.getRootItem();
    for (int i = 0; i < root->getNumSubItems(); ++i)
        root->getSubItem(i)->setOpen(true);
    auto* viewport = list.getTreeView().getViewport();
    // The tree lays itself out from the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    bench::scrollPageByPage(state, *viewport, list);
    state.counters["rows"] = viewport->getViewedComponent()->getHeight() / 25.0;
}
} // namespace

BENCHMARK_CAPTURE(buildTree, 100, fewLibraries)->Name("PresetWindow/BuildTree100")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildTree, 1000, manyLibraries)->Name("PresetWindow/BuildTree1000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showWindow, 100, fewLibraries)->Name("PresetWindow/Show100")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showWindow, 1000, manyLibraries)->Name("PresetWindow/Show1000")->Unit(benchmark::kMillisecond);
BENCHMARK(librariesArrive)->Name("PresetWindow/Arrive1000")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(scrollTree)->Name("PresetWindow/ScrollPage100")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    realProgram = bench::takeProgramArgument(argc, argv);
    return bench::runBenchmarks(
        argc, argv,
        [](const juce::File& scratch)
        {
            if (realProgram != juce::File())
            {
                // The toolkit's connection to the X server lasts the whole run: without a client left between two
                // of the real program's starts, the server would reset and refuse the next one meanwhile.
                juce::Desktop::getInstance().getDisplays();
                scratchFolder = scratch;
                realProgramConfigs[0] = bench::makeProgramConfig(scratch, fewLibraries);
                realProgramConfigs[1] = bench::makeProgramConfig(scratch, manyLibraries);
                for (int i = 0; i < 2; ++i)
                    bench::withRange(benchmark::RegisterBenchmark(
                                         ("PresetWindow/RealProgramCtrlP" + std::to_string(i == 0 ? fewLibraries
                                                                                                  : manyLibraries))
                                             .c_str(),
                                         realProgramOpensWindow, realProgramConfigs[i])
                                         ->UseManualTime()
                                         ->Iterations(1),
                                     9)
                        ->Unit(benchmark::kMillisecond);
                bench::withRange(benchmark::RegisterBenchmark("PresetWindow/RealProgramCtrlPDuringRead1000",
                                                              realProgramOpensWindowDuringTheRead)
                                     ->UseManualTime()
                                     ->Iterations(1),
                                 9)
                    ->Unit(benchmark::kMillisecond);
            }
            x47390_application::connectLayers();
            x47390_preferences::PreferencesData::getInstance()->setIntValue("ProgramListHeight", 25);
            auto* fonts = ui::FontLibrary::getInstance();
            fonts->addFont("PresetListItemProgram", fonts->makeFont(fonts->defaultTypefaceName, 16.0f));
            return true;
        },
        bench::ignoreRefusedWindowHints);
}
