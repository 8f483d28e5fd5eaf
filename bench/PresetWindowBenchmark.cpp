// The preset window with 100 installed preset libraries (50,000 programs), in the benchmark's process: building
// the tree, the window made and its content painted into an image, and scrolling through every program with all
// libraries open. With --program=<the built program>, also the real program's Ctrl+P, from the key to the
// window on the screen. Needs a display (run it under xvfb-run).
#include "BenchmarkHarness.h"
#include "WindowBenchmark.h"
#include "app/LayerConnections.h"
#include "bench/AgainstReference.h"
#include "bench/ProgramOnScreen.h"
#include "data/DataCenter.h"
#include "settings/PreferencesData.h"
#include "ui/kit/FontLibrary.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/presets/PresetWindowManager.h"

namespace
{
constexpr int installedLibraries = 100;
juce::File realProgram;
juce::File scratchFolder;
juce::File realProgramConfig;

void fillPresetLibraries()
{
    auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    presets.clear();
    for (int i = 0; i < installedLibraries; ++i)
    {
        auto preset = std::make_unique<x47390_data::PresetData>();
        preset->information.dataID = "BENCH-" + juce::String(i);
        preset->information.name = "Bench Library " + juce::String(i);
        preset->information.numOfProg = 500;
        for (int program = 0; program < x47390_data::PresetData::numPrograms; ++program)
            preset->getProgramData(program).setName("Prog " + juce::String(i) + "-" + juce::String(program));
        presets.addPresetData(*preset);
    }
}

void buildTree(benchmark::State& state)
{
    PresetListComponent list;
    for (auto _ : state)
    {
        list.getTreeView().setRootItem(nullptr);
        list.rebuildTree();
        list.getTreeView().setRootItem(list.getRootItem());
    }
    state.counters["programs"] = list.getRootItem()->getNumSubItems() * 500.0;
}

void showWindow(benchmark::State& state)
{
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

// The real program with as many preset libraries, started afresh for each repetition and left to rest: Ctrl+P
// in its main window, as a user sees the first open, from the key reaching the X server to the preset window
// drawn on the screen (the time reported). The counters: the first and the last map of a new window (the toolkit
// may replace the window it has just shown), and the last drawing into any window before the screen rested.
void realProgramOpensWindow(benchmark::State& state)
{
    bench::ProgramOnScreen::Options options;
    options.executable = realProgram;
    options.configHome = realProgramConfig;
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

// One step: move the view down by a page and paint the rows now visible.
void scrollTree(benchmark::State& state)
{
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

BENCHMARK(buildTree)->Name("PresetWindow/BuildTree100")->Unit(benchmark::kMillisecond);
BENCHMARK(showWindow)->Name("PresetWindow/Show100")->Unit(benchmark::kMillisecond);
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
                scratchFolder = scratch;
                realProgramConfig = bench::makeProgramConfig(scratch, installedLibraries);
                bench::withRange(benchmark::RegisterBenchmark("PresetWindow/RealProgramCtrlP100", realProgramOpensWindow)
                                     ->UseManualTime()
                                     ->Iterations(1),
                                 9)
                    ->Unit(benchmark::kMillisecond);
            }
            x47390_application::connectLayers();
            x47390_preferences::PreferencesData::getInstance()->setIntValue("ProgramListHeight", 25);
            auto* fonts = ui::FontLibrary::getInstance();
            fonts->addFont("PresetListItemProgram", fonts->makeFont(fonts->defaultTypefaceName, 16.0f));
            fillPresetLibraries();
            return true;
        },
        bench::ignoreRefusedWindowHints);
}
