// The preset window with 100 installed preset libraries (50,000 programs): building the tree, opening
// the window until its first paint, and scrolling through every program with all libraries open.
// Needs a display (run it under xvfb-run).
#include "BenchmarkHarness.h"
#include "WindowBenchmark.h"
#include "app/LayerConnections.h"
#include "app/common/PreferencesData.h"
#include "data/DataCenter.h"
#include "ui/kit/FontLibrary.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/presets/PresetWindowManager.h"

namespace
{
constexpr int installedLibraries = 100;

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
    return bench::runBenchmarks(
        argc, argv,
        [](const juce::File&)
        {
            x47390_application::connectLayers();
            x47390_preferences::PreferencesData::getInstance()->setIntValue("ProgramListHeight", 25);
            auto* fonts = ui::FontLibrary::getInstance();
            fonts->addFont("PresetListItemProgram", fonts->makeFont(fonts->defaultTypefaceName, 16.0f));
            fillPresetLibraries();
            return true;
        },
        bench::ignoreRefusedWindowHints);
}
