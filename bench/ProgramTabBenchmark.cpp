// The PROGRAM tab of a 940 x 1400 main window, painted into an image in the benchmark's process: a full repaint
// of the program table, its repaint after an edit and after scrolling a page, and a full repaint of the whole
// window showing the tab. With --program=<the built program>, also the real program's Page_Down in its table,
// from the key to the last drawing on the screen. Needs a display (run it under xvfb-run).
#include "BenchmarkHarness.h"
#include "WindowBenchmark.h"
#include "app/ApplicationStartup.h"
#include "app/LayerConnections.h"
#include "bench/AgainstReference.h"
#include "bench/ProgramOnScreen.h"
#include "data/DataCenter.h"
#include "data/DataChangeBroadcaster.h"
#include "files/LibraryFileWriter.h"
#include "settings/PreferencesData.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/FontLibrary.h"
#include "ui/programs/LeftPaneComponent.h"
#include "ui/shell/MainComponent.h"

namespace
{
constexpr int windowWidth = 940;
constexpr int windowHeight = 1400;
// The table's pane: the page (window height less the tab bar) less the favourites' 286 pixels.
constexpr int tableHeight = windowHeight - 30 - 286;
juce::File realProgram;
juce::File scratchFolder;

// The program's own text styles, at the heights of its default row height.
void registerTextStyles()
{
    x47390_application::registerTextStyles();
    auto* fonts = ui::FontLibrary::getInstance();
    const int fontHeight = x47390_application::getProgramListFontHeight(25);
    for (const auto* key : x47390_application::programListTextStyles)
        fonts->setFontHeight(key, fontHeight);
}

// Programs with names and parameter values of every kind, and a filled live set.
void fillLibrary()
{
    auto& library = x47390_data::DataCenter::getInstance()->getLibraryData();
    juce::Random random(47390);
    for (int i = 0; i < x47390_data::LibraryData::numPrograms; ++i)
    {
        auto& program = library.getProgramData(i);
        program.binary[29] = (juce::uint8) random.nextInt(9);    // category
        program.binary[19] = (juce::uint8) random.nextInt(3);    // timbre type
        program.binary[76] = (juce::uint8) random.nextInt(2);    // like
        program.binary[90] = (juce::uint8) random.nextInt(3);    // VCO 1 wave
        program.binary[99] = (juce::uint8) random.nextInt(3);    // VCO 2 wave
        program.binary[109] = (juce::uint8) random.nextInt(3);   // multi type
        program.binary[51] = (juce::uint8) random.nextInt(140); // tuning, some naming none
        program.setName("Bench " + juce::String(i));
    }
    for (auto& bank : library.getFavoriteData().entries)
        for (auto& entry : bank)
            entry = random.nextInt(501);
}

void paintTable(benchmark::State& state)
{
    LeftPaneComponent pane;
    pane.setSize(windowWidth, tableHeight);
    auto& list = *pane.getProgramListComponent();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.createComponentSnapshot(list.getLocalBounds()));
    state.counters["rows"] = tableHeight / 25.0;
}

// What follows an edit: the table takes the new content, then paints.
void paintTableAfterEdit(benchmark::State& state)
{
    LeftPaneComponent pane;
    pane.setSize(windowWidth, tableHeight);
    auto& list = *pane.getProgramListComponent();
    for (auto _ : state)
    {
        list.dataChanged();
        benchmark::DoNotOptimize(list.createComponentSnapshot(list.getLocalBounds()));
    }
}

// One step of scrolling: the view moves down by a page and the rows now shown are painted.
void scrollTable(benchmark::State& state)
{
    LeftPaneComponent pane;
    pane.setSize(windowWidth, tableHeight);
    auto& list = *pane.getProgramListComponent();
    bench::scrollPageByPage(state, *list.getTable().getViewport(), list);
}

// The real program with the same library (from a file named on its command line) in a window as high as the
// screen allows, its table focused by a click on the first row and the pointer resting on the menu bar: Page_Down,
// from the key reaching the X server to the last drawing into the window (the time reported). Ten pages down,
// then back to the top unmeasured. One program for all repetitions.
void realProgramScrollsPage(benchmark::State& state)
{
    static std::unique_ptr<bench::ProgramOnScreen> program;
    static unsigned long window = 0;
    static int pages = 0;
    if (program == nullptr)
    {
        const auto library = scratchFolder.getChildFile("bench.snvrlib");
        if (x47390_file::LibraryFileWriter(&x47390_data::DataCenter::getInstance()->getLibraryData()).write(library)
            != 0)
        {
            state.SkipWithError("the library file was not written");
            return;
        }
        bench::ProgramOnScreen::Options options;
        options.executable = realProgram;
        options.scratch = scratchFolder;
        options.configHome = bench::makeProgramConfig(
            scratchFolder, 1, {{"MainWindowPositionY", "0"}, {"MainWindowHeight", juce::String(windowHeight)}});
        options.bridgeSocket = scratchFolder.getChildFile("none.sock").getFullPathName();
        options.arguments = {library.getFullPathName()};
        program = std::make_unique<bench::ProgramOnScreen>(options);
        window = program->waitForWindow("sonavire Sound Librarian - bench");
        if (window == 0)
        {
            state.SkipWithError("the main window did not show the library");
            return;
        }
        // Menu bar 20, header 85, tabs 30, table header 28, then rows of 25.
        program->clickIn(window, 150, 20 + 85 + 30 + 28 + 12);
        program->movePointerInto(window, program->sizeOf(window).first - 3, 3);
        program->waitUntilQuiet(window);
    }
    for (auto _ : state)
    {
        if (pages == 10)
        {
            program->respondTo(window, nullptr, "Home", false, 300);
            pages = 0;
        }
        const auto response = program->respondTo(window, nullptr, "Page_Down", false, 300);
        ++pages;
        if (response.lastDamageMs < 0)
        {
            state.SkipWithError("Page_Down drew nothing");
            break;
        }
        state.SetIterationTime(response.lastDamageMs / 1000.0);
    }
    const auto [width, height] = program->sizeOf(window);
    state.counters["window_width"] = width;
    state.counters["window_height"] = height;
}

void paintProgramTab(benchmark::State& state)
{
    x47390_ui::DefaultLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    {
        MainComponent main;
        main.setSize(windowWidth, windowHeight);
        for (auto _ : state)
            benchmark::DoNotOptimize(main.createComponentSnapshot(main.getLocalBounds()));
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
} // namespace

BENCHMARK(paintTable)->Name("ProgramTable/FullRepaint940x1400")->Unit(benchmark::kMillisecond);
BENCHMARK(paintTableAfterEdit)->Name("ProgramTable/RepaintAfterEdit940x1400")->Unit(benchmark::kMillisecond);
BENCHMARK(scrollTable)->Name("ProgramTable/ScrollPage940x1400")->Unit(benchmark::kMillisecond);
BENCHMARK(paintProgramTab)->Name("ProgramTab/FullRepaint940x1400")->Unit(benchmark::kMillisecond);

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
                bench::withRange(benchmark::RegisterBenchmark("ProgramTable/RealProgramPageDown", realProgramScrollsPage)
                                     ->UseManualTime()
                                     ->Iterations(1),
                                 20)
                    ->Unit(benchmark::kMillisecond);
            }
            x47390_application::connectLayers();
            x47390_preferences::PreferencesData::getInstance()->setIntValue("ProgramListHeight", 25);
            registerTextStyles();
            fillLibrary();
            return true;
        },
        bench::ignoreRefusedWindowHints);
}
