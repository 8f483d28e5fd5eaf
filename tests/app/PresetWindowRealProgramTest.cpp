// The preset window of the real program: opened at start-up at its stored bounds, a clicked preset
// made the current program, and preset programs dragged with the real mouse from it onto the program
// table of the main window; opened by Ctrl+P and used from the keyboard alone.
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/KeyboardFocus.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testsupport::RealProgram;

// The preset window at the top left, the main window beside it.
const juce::Rectangle<int> presetBounds(0, 0, 280, 600);
constexpr int mainX = 300;

// Run on a bare X server and under a real window manager, which frames and places the windows.
class PresetWindowRealProgram : public ::testing::TestWithParam<bool>
{
};

// Preset window rows of 25: the library, then its programs.
juce::Point<int> presetRow(int row) { return {100, 25 * row + 12}; }
// Program table rows in main window coordinates: menu bar 20, header 85, tabs 30, table header 28.
juce::Point<int> tableRow(int row) { return {150, 20 + 85 + 30 + 28 + 25 * row + 12}; }

// Where text is drawn in a row's name cell: the light pixels (names are white or light grey, the
// selection background is a dark grey).
std::vector<bool> nameCellText(const juce::Image& mainShot, int row)
{
    std::vector<bool> light;
    const auto centre = tableRow(row);
    for (int y = centre.y - 9; y <= centre.y + 9; ++y)
        for (int x = 40; x < 250; ++x)
            light.push_back(mainShot.getPixelAt(x, y).getBrightness() > 0.5f);
    return light;
}

bool hasLightPixels(const juce::Image& shot, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (shot.getPixelAt(x, y).getBrightness() > 0.5f)
                return true;
    return false;
}

bool differ(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return true;
    return false;
}

bool rowLooksSelected(const juce::Image& mainShot, int row)
{
    const auto p = tableRow(row);
    // Right of the multi type, left of the tuning: no text there.
    return mainShot.getPixelAt(700, p.y).getBrightness() > 0.12f;
}

// The factory library's row drawn at the top of the list: its name's light pixels, and the row's own background
// beside it (the list's black, or the grey of a selected row) where the sign of a read still under way would lie.
bool factoryLibraryListed(const juce::Image& presetShot)
{
    const auto beside = presetShot.getPixelAt(presetBounds.getWidth() - 10, 12);
    return hasLightPixels(presetShot, {20, 5, 150, 15})
           && (beside == juce::Colour(0xff111111) || beside == juce::Colour(0xff333333));
}

// The focus ring's pixels in an area of the preset window.
int ringPixels(const juce::Image& presetShot, juce::Rectangle<int> area)
{
    return uitest::countPixelsNear(presetShot, area);
}

// The header's program display, which shows the current program.
const juce::Rectangle<int> programDisplay(560, 40, 230, 50);

// Whether the texts of the name cells of the program table rows 5 and 7 are alike and unlike those of rows 6 and 8.
bool rowsFiveAndSevenAlone(const juce::Image& shot)
{
    return nameCellText(shot, 5) == nameCellText(shot, 7) && nameCellText(shot, 5) != nameCellText(shot, 6)
           && nameCellText(shot, 6) == nameCellText(shot, 8);
}

std::vector<std::pair<juce::String, juce::String>> preferencesBeside(bool showPresetWindow)
{
    return {{"ShowPresetWindow", showPresetWindow ? "1" : "0"},
            {"ProgramListHeight", "25"},
            {"PresetWindowPositionX", "0"},
            {"PresetWindowPositionY", "0"},
            {"PresetWindowWidth", juce::String(presetBounds.getWidth())},
            {"PresetWindowHeight", juce::String(presetBounds.getHeight())},
            {"MainWindowPositionX", juce::String(mainX)},
            {"MainWindowPositionY", "0"},
            {"MainWindowHeight", "700"},
            {"AutoReceive", "0"}};
}

// The program on its preferences, bare or under the window manager of the test's parameter.
RealProgram::Options optionsWith(const juce::File& configHome)
{
    RealProgram::Options options;
    options.configHome = configHome;
    options.windowManager = PresetWindowRealProgram::GetParam();
    return options;
}
} // namespace

TEST_P(PresetWindowRealProgram, OpensAtItsBoundsAndItsProgramsAreDraggedIntoTheProgramTable)
{
    testsupport::TemporaryFolder config;
    ASSERT_TRUE(RealProgram::writePreferences(config.get(), preferencesBeside(true)));
    RealProgram program(optionsWith(config.get()));
    ASSERT_TRUE(program.isStarted());
    const auto main = program.waitForMainWindow();
    const auto presets = program.waitForTitle("Presets");
    ASSERT_NE(main, 0u) << program.getOutput();
    ASSERT_NE(presets, 0u) << program.getOutput();
    // Where a window manager puts the window is a matter of the placement tests.
    if (!program.hasWindowManager())
        EXPECT_EQ(program.getWindowBounds(presets), presetBounds);
    EXPECT_EQ(program.getWindowBounds(presets).getWidth(), presetBounds.getWidth());
    EXPECT_EQ(program.getWindowBounds(presets).getHeight(), presetBounds.getHeight());
    const auto title = program.getTitle(main);
    // A point of the main window for an input given relative to the preset window.
    const auto inMain = [&](juce::Point<int> mainPoint)
    { return mainPoint + program.getWindowBounds(main).getPosition() - program.getWindowBounds(presets).getPosition(); };

    // Input is read at once and what is painted shows at once while the pointer moves: here over the
    // empty end of the main window's menu bar.
    const juce::Point<int> rest(program.getWindowBounds(main).getWidth() - 20, 10);
    const auto waitFor = [&](const std::function<bool()>& condition)
    { return program.waitWhileMoving(main, rest, condition); };

    // Open the factory library, once it has been read and its row painted: its first program row gets its text.
    ASSERT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 0); }));
    ASSERT_TRUE(waitFor([&] { return factoryLibraryListed(program.screenshot(presets)); }));
    program.clickIn(presets, {8, 12});
    ASSERT_TRUE(waitFor([&] { return hasLightPixels(program.screenshot(presets), {40, 25 + 5, 150, 15}); }));

    // A click makes the preset current: the header shows it, and no program row stays selected.
    const auto headerBefore = program.screenshot(main).getClippedImage(programDisplay);
    program.clickIn(presets, presetRow(2));
    ASSERT_TRUE(waitFor(
        [&]
        {
            const auto shot = program.screenshot(main);
            return !rowLooksSelected(shot, 0) && differ(shot.getClippedImage(programDisplay), headerBefore);
        }));

    // Two drags of the second preset program, onto rows 5 and 7 of the table.
    program.drag(presets, presetRow(2), inMain(tableRow(5)));
    ASSERT_TRUE(waitFor([&] { return program.getTitle(main) != title; })) << program.getTitle(main);
    EXPECT_TRUE(program.getTitle(main).endsWith(" (edited)"));
    EXPECT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 5); }));
    program.drag(presets, presetRow(2), inMain(tableRow(7)));
    EXPECT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 7); }));

    // Select row 0 and show the page afresh; rows 5 and 7 now hold the preset's name, row 6 does not.
    program.clickIn(main, tableRow(0));
    program.clickIn(main, {3 * 940 / 12, 20 + 85 + 15});
    program.clickIn(main, {940 / 12, 20 + 85 + 15});
    ASSERT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 0); }));
    // The rows' texts may reach the screen a paint after the selection does.
    juce::Image shot;
    waitFor(
        [&]
        {
            shot = program.screenshot(main);
            return rowsFiveAndSevenAlone(shot);
        });
    EXPECT_EQ(nameCellText(shot, 5), nameCellText(shot, 7));
    EXPECT_NE(nameCellText(shot, 5), nameCellText(shot, 6));
    EXPECT_EQ(nameCellText(shot, 6), nameCellText(shot, 8));
    // The edited library would be questioned on quitting: the test's end stops the program.
}

// Opened by Ctrl+P, the window's list has the keyboard at once, with its first row selected, and shows it with the
// focus ring there: Return opens the factory library. The arrows take one of its programs, which Ctrl+C copies. Back
// in the main window, whose table's selection the preset program cleared, Down goes on from the row selected
// before and Ctrl+V pastes into the row below it; the mouse's drag of the same program still works beside them.
TEST_P(PresetWindowRealProgram, ItsListAnswersTheKeyboardWithoutAClick)
{
    testsupport::TemporaryFolder config;
    ASSERT_TRUE(RealProgram::writePreferences(config.get(), preferencesBeside(false)));
    RealProgram program(optionsWith(config.get()));
    ASSERT_TRUE(program.isStarted());
    const auto main = program.waitForMainWindow();
    ASSERT_NE(main, 0u) << program.getOutput();
    const juce::Point<int> rest(program.getWindowBounds(main).getWidth() - 20, 10);
    const auto waitFor = [&](const std::function<bool()>& condition)
    { return program.waitWhileMoving(main, rest, condition); };
    ASSERT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 0); }));
    ASSERT_TRUE(program.focusWindow(main));
    program.clickIn(main, tableRow(4));
    ASSERT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 4); }));

    program.pressKeyIn(main, "ctrl+p");
    const auto presets = program.waitForTitle("Presets");
    ASSERT_NE(presets, 0u) << program.getOutput();
    const auto presetShot = [&] { return program.screenshot(presets); };
    const juce::Rectangle<int> allRows(presetBounds.getWidth(), presetBounds.getHeight());
    const auto row = [](int index) { return juce::Rectangle<int>(0, 25 * index, presetBounds.getWidth(), 25); };
    // No click: the ring round the library's row says the list has the keyboard and acts on that row.
    ASSERT_TRUE(waitFor(
        [&]
        {
            const auto shot = presetShot();
            return factoryLibraryListed(shot) && ringPixels(shot, row(0)) > 100
                   && ringPixels(shot, allRows.withTrimmedTop(30)) == 0;
        }))
        << program.describeDesktop();
    program.keepScreenshot(presets, "presets/keys-opened");
    program.pressKey("Return");
    ASSERT_TRUE(waitFor([&] { return hasLightPixels(presetShot(), {40, 25 + 5, 150, 15}); }));

    // Two rows down: the second program is selected and current.
    const auto headerBefore = program.screenshot(main).getClippedImage(programDisplay);
    program.pressKey("Down");
    program.pressKey("Down");
    ASSERT_TRUE(waitFor(
        [&]
        {
            const auto shot = presetShot();
            return shot.getPixelAt(250, 25 * 2 + 12) == juce::Colour(0xff333333) && ringPixels(shot, row(2)) > 100
                   && differ(program.screenshot(main).getClippedImage(programDisplay), headerBefore);
        }));
    program.keepScreenshot(presets, "presets/keys-program");

    // Ctrl+C there, Down from row 4 and Ctrl+V on row 5 of the table; the mouse drags the same program onto row 7.
    EXPECT_TRUE(waitFor([&] { return !rowLooksSelected(program.screenshot(main), 4); }));
    program.pressKey("ctrl+c");
    const auto title = program.getTitle(main);
    ASSERT_TRUE(program.focusWindow(main));
    program.pressKeyIn(main, "Down");
    ASSERT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 5); }));
    program.pressKeyIn(main, "ctrl+v");
    ASSERT_TRUE(waitFor([&] { return program.getTitle(main) != title; })) << program.getTitle(main);
    EXPECT_TRUE(program.getTitle(main).endsWith(" (edited)"));
    const auto inMain = [&](juce::Point<int> mainPoint)
    { return mainPoint + program.getWindowBounds(main).getPosition() - program.getWindowBounds(presets).getPosition(); };
    program.drag(presets, presetRow(2), inMain(tableRow(7)));
    EXPECT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 7); }));

    // Row 0 selected and the page shown afresh: rows 5 and 7 hold the preset's name, rows 6 and 8 their own.
    program.clickIn(main, tableRow(0));
    program.clickIn(main, {3 * 940 / 12, 20 + 85 + 15});
    program.clickIn(main, {940 / 12, 20 + 85 + 15});
    ASSERT_TRUE(waitFor([&] { return rowLooksSelected(program.screenshot(main), 0); }));
    EXPECT_TRUE(waitFor([&] { return rowsFiveAndSevenAlone(program.screenshot(main)); }));
}

INSTANTIATE_TEST_SUITE_P(Desktop, PresetWindowRealProgram, ::testing::Bool(),
                         [](const auto& info) { return std::string(testsupport::desktopName(info.param)); });
