// The real program used from the keyboard alone, and its answers to requests to end while a dialog or a
// transfer waits, against the simulated instrument on the MIDI socket bridge.
#include "data/LibraryData.h"
#include "files/LibraryFileReader.h"
#include "tests/app/HeldAnswers.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tools/simulator/BridgeInstrumentServer.h"

#include <gtest/gtest.h>

#include <csignal>

using testsupport::RealProgram;
using simulator::MessageKind;

namespace
{
const juce::String applicationName("sonavire Sound Librarian");

// Main window layout with rows of 25: menu bar 20, header 85, tab bar 30, table header 28.
constexpr int rowsTop = 20 + 85 + 30 + 28;
constexpr int rowHeight = 25;

// Ctrl+S in the main window saves the untitled library through the chooser as the file: true once the title names
// it.
bool saveWithCtrlS(RealProgram& program, unsigned long window, const juce::File& file)
{
    program.pressKey("ctrl+s");
    const auto chooser = program.waitForTitle("Save the library");
    EXPECT_NE(chooser, 0u) << program.describeDesktop();
    if (chooser == 0)
        return false;
    program.chooseInChooser(chooser, file);
    const bool saved = program.waitForWindowTitle(window, applicationName + " - " + file.getFileName());
    EXPECT_TRUE(saved) << program.getTitle(window);
    return saved;
}

// A selected row is filled with 0x44aaaaaa over the black list.
bool rowLooksSelected(const juce::Image& shot, int row)
{
    return shot.getPixelAt(700, rowsTop + rowHeight * row + rowHeight / 2).getBrightness() > 0.12f;
}

class KeyboardRealProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // No receive at start; the search at start finds the instrument.
        ASSERT_TRUE(RealProgram::writePreferences(folder.file("config"),
                                                  {{"AutoReceive", "0"}, {"ProgramListHeight", "25"}}));
    }

    std::unique_ptr<RealProgram> start(bool windowManager = false)
    {
        RealProgram::Options options;
        options.bridgeSocket = socket;
        options.configHome = folder.file("config");
        options.windowManager = windowManager;
        auto program = std::make_unique<RealProgram>(options);
        window = program->waitForMainWindow();
        EXPECT_NE(window, 0u) << program->getOutput();
        EXPECT_TRUE(program->waitUntil([&] { return instrument.getCount(MessageKind::searchRequest) > 0; }))
            << "the search at start";
        return program;
    }

    // A dialog of this title, given the keyboard as a window manager would; its picture is kept.
    unsigned long dialog(RealProgram& program, const juce::String& title, const juce::String& shot = {})
    {
        const auto found = program.waitForTitle(title);
        if (found != 0)
        {
            program.focusWindow(found);
            if (shot.isNotEmpty())
                program.keepScreenshot(found, "keyboard/" + shot);
        }
        return found;
    }

    int count(MessageKind kind) { return instrument.getCount(kind); }

    testsupport::TemporaryFolder folder;
    simulator::SimulatedInstrument instrument;
    const juce::String socket = folder.file("instrument.sock").getFullPathName();
    simulator::BridgeInstrumentServer server{instrument, socket.toStdString()};
    unsigned long window = 0;
};
} // namespace

// A save through the chooser, a write with its warning and a quit with unsaved changes, without the mouse.
TEST_F(KeyboardRealProgram, SaveWriteAndQuitFromTheKeyboardAlone)
{
    auto program = start();
    ASSERT_NE(window, 0u);

    // Ctrl+X cuts the selected first program: an edit.
    program->pressKeyIn(window, "ctrl+x");
    ASSERT_TRUE(program->waitForWindowTitle(window, applicationName + " - Untitled (edited)"))
        << program->getTitle(window);

    // Ctrl+S on a library without a file asks for one; the typed name goes into the chooser's name field.
    program->pressKeyIn(window, "ctrl+s");
    const auto chooser = dialog(*program, "Save the library", "save-chooser");
    ASSERT_NE(chooser, 0u) << program->getOutput();
    const auto saved = folder.file("Keys.snvrlib");
    program->typeText(saved.getFullPathName());
    program->pressKey("Return");
    ASSERT_TRUE(program->waitForWindowTitle(window, applicationName + " - Keys.snvrlib")) << program->getTitle(window);
    ASSERT_TRUE(saved.existsAsFile());
    const auto firstSave = saved.getFileIdentifier();

    // The table has the keyboard again: Down selects the second program, which Ctrl+X cuts. Without a window
    // manager nobody hands the window the keyboard back once the chooser has gone; the test does what one would.
    ASSERT_TRUE(program->focusWindow(window));
    program->pressKeyIn(window, "Down");
    EXPECT_TRUE(program->waitWhileMoving(window, {860, rowsTop - 10}, [&] {
        const auto shot = program->screenshot(window);
        return rowLooksSelected(shot, 1) && !rowLooksSelected(shot, 0);
    })) << "the arrows move the selection after the chooser" << program->getOutput();
    program->keepScreenshot(window, "keyboard/after-save-down");
    program->pressKeyIn(window, "ctrl+x");
    ASSERT_TRUE(program->waitForWindowTitle(window, applicationName + " - Keys.snvrlib (edited)"));

    // Ctrl+T warns first; Return keeps the instrument as it is.
    program->pressKeyIn(window, "ctrl+t");
    auto warning = dialog(*program, "Write to the sonavire", "write-warning");
    ASSERT_NE(warning, 0u) << program->getOutput();
    program->pressKey("Return");
    ASSERT_TRUE(program->waitForMainWindowAlone());
    EXPECT_EQ(count(MessageKind::programWrite), 0);

    // Tab reaches OK, and Return writes.
    program->pressKeyIn(window, "ctrl+t");
    warning = dialog(*program, "Write to the sonavire");
    ASSERT_NE(warning, 0u);
    program->pressKey("Tab");
    program->keepScreenshot(warning, "keyboard/write-warning-on-ok");
    program->pressKey("Return");
    ASSERT_TRUE(program->waitUntil([&] { return count(MessageKind::liveSetWrite) == 1; }))
        << program->getOutput() << " programs written " << count(MessageKind::programWrite);
    EXPECT_EQ(count(MessageKind::programWrite), 500);
    ASSERT_TRUE(program->waitForMainWindowAlone());

    // Ctrl+Q asks about the unsaved edit; Return is Yes: the library is saved and the program ends.
    program->pressKeyIn(window, "ctrl+q");
    const auto question = dialog(*program, "Unsaved changes", "unsaved-changes");
    ASSERT_NE(question, 0u) << program->getOutput();
    program->pressKey("Return");
    EXPECT_EQ(program->waitForExit(), 0) << program->getOutput();
    EXPECT_NE(saved.getFileIdentifier(), firstSave) << "a new file replaced the first save";
}

// Closing the window or Ctrl+Q during a transfer changes nothing: the write runs to its end. Escape cancels a
// transfer, and a signal to end cancels it and then ends the program in order.
TEST_F(KeyboardRealProgram, RequestsToEndWaitForTheTransfer)
{
    auto program = start();
    ASSERT_NE(window, 0u);

    // Each write below runs until the test has made its requests: the instrument holds its answers meanwhile.
    const auto startWrite = [&]
    {
        program->pressKeyIn(window, "ctrl+t");
        const auto warning = dialog(*program, "Write to the sonavire");
        ASSERT_NE(warning, 0u) << program->getOutput();
        const int writtenBefore = count(MessageKind::programWrite);
        program->pressKey("Tab");
        program->pressKey("Return");
        ASSERT_TRUE(program->waitUntil([&] { return count(MessageKind::programWrite) > writtenBefore; }));
    };

    {
        testsupport::HeldAnswers held(instrument, {MessageKind::programWrite});
        ASSERT_NO_FATAL_FAILURE(startWrite());
        // The refused close hands the keyboard to the transfer's dialog, where the user then presses Ctrl+Q.
        program->closeWindow(window);
        program->pressKey("ctrl+q");
        ASSERT_TRUE(program->waitUntilHandled(window));
        // A request handled after the write would rightly end the program: this checks they came during it.
        ASSERT_EQ(count(MessageKind::liveSetWrite), 0) << "the requests were handled only after the write";
    }
    ASSERT_TRUE(program->waitUntil([&] { return count(MessageKind::liveSetWrite) == 1 || !program->isRunning(); },
                                   2 * testsupport::hangMs));
    EXPECT_TRUE(program->isRunning()) << program->getOutput();
    EXPECT_EQ(count(MessageKind::programWrite), 500) << "the write ran to its end";
    ASSERT_TRUE(program->waitForMainWindowAlone());

    // Escape cancels a write; the dialog then waits for Return.
    {
        testsupport::HeldAnswers held(instrument, {MessageKind::programWrite});
        ASSERT_NO_FATAL_FAILURE(startWrite());
        const auto transfer = dialog(*program, "Write Library", "transfer-running");
        ASSERT_NE(transfer, 0u);
        program->pressKey("Escape");
        ASSERT_TRUE(program->waitUntilHandled(transfer));
    }
    // Once the write has stopped, the dialog waits for OK, which Return presses (a Return that comes before,
    // while the write still stops, does nothing).
    ASSERT_TRUE(program->waitUntil(
        [&]
        {
            program->pressKey("Return");
            return program->waitForMainWindowAlone(1000);
        }));
    EXPECT_EQ(count(MessageKind::liveSetWrite), 1) << "the second write was cancelled";
    EXPECT_LT(count(MessageKind::programWrite), 1000);

    // A signal to end cancels the running write and the program ends in order. The answers stay held: until
    // the program sees the signal, the write moves on only by one answer at each hold's bound.
    const int writtenBefore = count(MessageKind::programWrite);
    testsupport::HeldAnswers held(instrument, {MessageKind::programWrite});
    ASSERT_NO_FATAL_FAILURE(startWrite());
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(), 0) << program->getOutput();
    EXPECT_LT(count(MessageKind::programWrite), writtenBefore + 500);
    EXPECT_EQ(count(MessageKind::liveSetWrite), 1);
    EXPECT_FALSE(program->getOutput().contains("cannot stop")) << program->getOutput();
}

// A window manager may draw a close button on the transfer's dialog all the same (openbox does): closing the
// dialog cancels a running write, and once the dialog shows the outcome behind OK, a close takes it in.
TEST_F(KeyboardRealProgram, ClosingTheTransferDialogCancelsAndThenActsAsOk)
{
    auto program = start(true);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(program->hasWindowManager());

    // The instrument holds its answers until the close has been handled: the write runs until then.
    testsupport::HeldAnswers held(instrument, {MessageKind::programWrite});
    program->pressKeyIn(window, "ctrl+t");
    const auto warning = dialog(*program, "Write to the sonavire");
    ASSERT_NE(warning, 0u) << program->getOutput();
    program->pressKey("Tab");
    program->pressKey("Return");
    ASSERT_TRUE(program->waitUntil([&] { return count(MessageKind::programWrite) > 0; }));
    const auto transfer = dialog(*program, "Write Library");
    ASSERT_NE(transfer, 0u);
    program->keepScreenshot(0, "keyboard/transfer-under-a-window-manager");

    program->closeWindow(transfer);
    ASSERT_TRUE(program->waitUntilHandled(transfer));
    held.release();
    // A close that comes while the write still stops does nothing; once it has stopped, a close is OK.
    ASSERT_TRUE(program->waitUntil(
        [&]
        {
            program->closeWindow(transfer);
            return program->waitForMainWindowAlone(1000);
        }));
    EXPECT_LT(count(MessageKind::programWrite), 500);
    EXPECT_EQ(count(MessageKind::liveSetWrite), 0) << "the write was cancelled";
    EXPECT_TRUE(program->isRunning());
}

// A second start without a file gives the running program's main window the keyboard.
TEST_F(KeyboardRealProgram, ASecondStartRaisesTheMainWindow)
{
    auto program = start();
    ASSERT_NE(window, 0u);

    // The preset window has the keyboard.
    program->pressKeyIn(window, "ctrl+p");
    const auto presets = program->waitForWindow([](const juce::String& title) { return title.contains("Preset"); });
    ASSERT_NE(presets, 0u) << program->getOutput();
    ASSERT_TRUE(program->focusWindow(presets));

    RealProgram::Options secondOptions;
    secondOptions.configHome = folder.file("config");
    secondOptions.shareDisplayWith = program.get();
    RealProgram second(secondOptions);
    EXPECT_EQ(second.waitForExit(), 0) << second.getOutput();
    EXPECT_TRUE(program->waitUntil([&] { return program->getFocusedWindow() == window; }))
        << "focus on " << program->getFocusedWindow() << ", main window " << window;
    EXPECT_EQ(program->closeAndWaitForExit(window), 0) << program->getOutput();
}

namespace
{
// The left edges of the menu titles File, Edit, MIDI and Option in the main window.
constexpr int menuTitleLefts[] = {0, 40, 80, 160};

// The program alone, with no instrument, on a bare X server or under a window manager.
class MenusAndTabsRealProgram : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RealProgram::writePreferences(config.get(), {{"AutoReceive", "0"}, {"ProgramListHeight", "25"}}));
        RealProgram::Options options;
        options.configHome = config.get();
        options.windowManager = GetParam();
        program = std::make_unique<RealProgram>(options);
        window = program->waitForMainWindow();
        ASSERT_NE(window, 0u) << program->getOutput();
        // The pointer rests on the menu bar right of the titles, where it highlights nothing.
        ASSERT_TRUE(program->focusWindow(window));
        program->nudgeMouse(window);
    }

    juce::String shotName(const juce::String& name) const
    {
        return "keyboard/" + juce::String(testsupport::desktopName(GetParam())) + "/" + name;
    }

    // The popup window of the open menu, 0 for none.
    unsigned long openPopup()
    {
        for (const auto& [id, title] : program->getWindows())
            if (id != window)
                return id;
        return 0;
    }

    // The open menu, told by the title it opens under, with an item highlighted when asked; -1 for none.
    int openMenu(bool withHighlightedItem)
    {
        const auto popup = openPopup();
        if (popup == 0)
            return -1;
        if (withHighlightedItem)
        {
            const auto shot = program->screenshot(popup);
            int highlighted = 0;
            for (int y = 0; y < shot.getHeight(); ++y)
                for (int x = 0; x < shot.getWidth(); ++x)
                    highlighted += shot.getPixelAt(x, y) == juce::Colour(0xff666666) ? 1 : 0;
            if (highlighted < 100)
                return -1;
        }
        const int left = program->getWindowBounds(popup).getX() - program->getWindowBounds(window).getX();
        int nearest = 0;
        for (int i = 1; i < 4; ++i)
            if (std::abs(menuTitleLefts[i] - left) < std::abs(menuTitleLefts[nearest] - left))
                nearest = i;
        return nearest;
    }

    // Opens a menu with the key and walks it with the keys that follow; true when the expected menu shows then,
    // with an item highlighted when the walk moved in it.
    bool openAndWalk(const juce::String& key, const juce::StringArray& walk, int expected,
                     const juce::String& screenshot = {})
    {
        program->pressKey(key);
        program->waitUntil([&] { return openPopup() != 0; });
        for (const auto& step : walk)
            program->pressKey(step);
        const bool highlighted = walk.contains("Down") || walk.contains("Up");
        if (!program->waitUntil([&] { return openMenu(highlighted) == expected; }))
        {
            ADD_FAILURE() << "menu " << expected << " not shown after " << key << " " << walk.joinIntoString(" ")
                          << ": " << openMenu(false) << "\n"
                          << program->describeDesktop();
            program->keepScreenshot(0, shotName("no-menu-after-" + key));
            return false;
        }
        if (screenshot.isNotEmpty())
            program->keepScreenshot(0, shotName(screenshot));
        return true;
    }

    // Waits until the program rests: no timer runs, the window has put its drawing image away and stays where
    // it was placed.
    bool waitUntilResting()
    {
        const juce::File mainThread("/proc/" + juce::String(program->getPid()));
        return program->waitUntil(
            [&]
            {
                return testsupport::hasNoTimerArmed(program->getPid())
                       && testsupport::sleepsInPollWithoutDeadline(mainThread);
            });
    }

    // The tab shown in front: the one drawn in the flat tab colour, where the others' tops are lighter.
    int frontTab()
    {
        const auto shot = program->screenshot(window);
        int darkest = -1;
        float darkestBrightness = 2.0f;
        for (int i = 0; i < 6; ++i)
        {
            const float brightness = shot.getPixelAt(shot.getWidth() * (2 * i + 1) / 12, 20 + 85 + 4).getBrightness();
            if (brightness < darkestBrightness)
            {
                darkestBrightness = brightness;
                darkest = i;
            }
        }
        return darkest;
    }

    // The focus ring's pixels in a picture of the window, and the box round them; an empty box without any.
    static juce::Rectangle<int> ringBox(const juce::Image& shot)
    {
        const juce::Colour ring(0xff5aa9ff);
        const auto near = [](int a, int b) { return std::abs(a - b) < 30; };
        juce::Rectangle<int> box;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (const auto pixel = shot.getPixelAt(x, y); near(pixel.getRed(), ring.getRed()) &&
                                                              near(pixel.getGreen(), ring.getGreen()) &&
                                                              near(pixel.getBlue(), ring.getBlue()))
                    box = box.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : box.getUnion({x, y, 1, 1});
        return box;
    }

    // Presses the key and waits until the window shows the focus ring round the area (the left, top and bottom
    // edges within a few pixels; a cell may run under the table's edge on the right).
    bool pressAndSeeRing(const juce::String& key, juce::Rectangle<int> area, const juce::String& name)
    {
        if (key.isNotEmpty())
            program->pressKey(key);
        juce::Rectangle<int> seen;
        const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
        if (program->waitWhileMoving(window, {860, 10},
                                     [&]
                                     {
                                         seen = ringBox(program->screenshot(window));
                                         return near(seen.getX(), area.getX()) && near(seen.getY(), area.getY()) &&
                                                near(seen.getBottom(), area.getBottom()) &&
                                                seen.getRight() <= area.getRight() + 3 &&
                                                seen.getWidth() >= std::min(area.getWidth(), 100) - 6;
                                     }))
            return true;
        ADD_FAILURE() << name << " after " << key << ": the ring is round " << seen.toString() << ", not "
                      << area.toString();
        program->keepScreenshot(window, shotName("no-ring-on-" + name));
        return false;
    }

    // The name cell of a row of the program table, and a live-set slot below it, in the main window.
    static juce::Rectangle<int> nameCell(int row)
    {
        return juce::Rectangle<int>(48, 28 + 25 * row, 180, 25) + pageOrigin;
    }
    juce::Rectangle<int> liveSetSlot(int bank, int slot)
    {
        // The pages reach 85 pixels below the window; the live set starts 286 pixels above their foot.
        const int liveSetTop = program->getWindowBounds(window).getHeight() - 286 + 85;
        return {pageOrigin.x + 85 + 97 * slot, liveSetTop + 7 + 48 * bank, 84, 40};
    }

    testsupport::TemporaryFolder config;
    std::unique_ptr<RealProgram> program;
    unsigned long window = 0;

    // Where the focus ring goes in the main window: the pages below the menu bar, header and tab bar.
    static constexpr juce::Point<int> pageOrigin{1, 20 + 85 + 30};
};

// Where the focus ring goes in the main window: the header below the menu bar.
constexpr int headerTop = 20;
// The header's buttons as Tab reaches them, row by row.
const juce::Rectangle<int> headerButtons[] = {{548, 17, 80, 24}, {640, 18, 80, 24}, {761, 18, 80, 24},
                                              {548, 43, 80, 24}, {640, 43, 80, 24}, {761, 43, 80, 24}};
juce::Rectangle<int> headerButton(int i)
{
    return headerButtons[i].translated(0, headerTop);
}
} // namespace

// F10 opens the File menu and Alt with a title's first letter its menu; the arrows go from menu to menu and item to
// item, Return chooses, Escape closes: About and Export Scala Tuning are reached without the mouse.
TEST_P(MenusAndTabsRealProgram, MenusOpenAndChooseFromTheKeyboard)
{
    // A menu opened while the window draws again after a rest stays open, also where a window manager answers the
    // window's drawing.
    ASSERT_TRUE(waitUntilResting());
    ASSERT_TRUE(openAndWalk("F10", {}, 0, "f10-file-menu"));
    program->pressKey("Escape");
    ASSERT_TRUE(program->waitForMainWindowAlone());

    // Right three times from the File menu: the Option menu, where About is the third item.
    ASSERT_TRUE(openAndWalk("F10", {"Right", "Right", "Right", "Down", "Down", "Down"}, 3, "option-menu-on-about"));
    program->pressKey("Return");
    const auto about = program->waitForTitle("About sonavire Sound Librarian");
    ASSERT_NE(about, 0u) << program->describeDesktop();
    ASSERT_TRUE(program->focusWindow(about));
    program->pressKey("Return");
    ASSERT_TRUE(program->waitForMainWindowAlone()) << "Return closes the about box";

    // Alt+F, and up from the end of the File menu past Quit and Import Preset File to Export Scala Tuning.
    ASSERT_TRUE(program->focusWindow(window));
    ASSERT_TRUE(openAndWalk("alt+f", {"Up", "Up", "Up"}, 0, "file-menu-on-export"));
    program->pressKey("Return");
    const auto chooser = program->waitForTitle("Export the tuning as a Scala scale");
    ASSERT_NE(chooser, 0u) << program->describeDesktop();
    program->chooseInChooser(chooser, config.file("keys.scl"));
    const auto mapChooser = program->waitForTitle("Export the keyboard map of the tuning");
    ASSERT_NE(mapChooser, 0u) << program->describeDesktop();
    program->chooseInChooser(mapChooser, config.file("keys.kbm"));
    EXPECT_TRUE(program->waitUntil([&] { return config.file("keys.kbm").existsAsFile(); }));
    EXPECT_TRUE(config.file("keys.scl").existsAsFile());
    ASSERT_TRUE(program->waitForMainWindowAlone());

    // The other titles' letters, each menu closed again by Escape.
    ASSERT_TRUE(program->focusWindow(window));
    const std::pair<const char*, int> letters[] = {{"alt+e", 1}, {"alt+m", 2}, {"alt+o", 3}};
    for (const auto& [key, menu] : letters)
    {
        EXPECT_TRUE(openAndWalk(key, {}, menu, juce::String("menu-") + juce::String(menu))) << key;
        program->pressKey("Escape");
        ASSERT_TRUE(program->waitForMainWindowAlone()) << key;
    }
}

// Ctrl+Tab goes round all six tabs and Ctrl+Shift+Tab back, as do Ctrl+PageDown and Ctrl+PageUp.
TEST_P(MenusAndTabsRealProgram, TabsChangeFromTheKeyboard)
{
    ASSERT_EQ(frontTab(), 0);
    const std::pair<const char*, int> steps[] = {
        {"ctrl+Tab", 1},      {"ctrl+Tab", 2},       {"ctrl+Tab", 3},      {"ctrl+Tab", 4},
        {"ctrl+Tab", 5},      {"ctrl+Tab", 0},       {"ctrl+shift+Tab", 5}, {"ctrl+Prior", 4},
        {"ctrl+Next", 5},     {"ctrl+Next", 0},      {"ctrl+Next", 1},      {"ctrl+shift+Tab", 0},
    };
    for (const auto& [key, tab] : steps)
    {
        program->pressKey(key);
        const int expected = tab;
        EXPECT_TRUE(program->waitWhileMoving(window, {860, 10}, [&] { return frontTab() == expected; }))
            << key << " to tab " << tab << ", shown " << frontTab();
        if (tab == 5)
            program->keepScreenshot(window, shotName("tab-microtuning"));
    }
}

// The program table has the keyboard from the start, with the ring on the selected row's name; Tab goes on over the
// 32 live-set slots, round the header's buttons and back. Down selects the next row, Right takes the ring to its
// tuning, whose list Return opens: Down and Return there choose the next tuning, an edit.
TEST_P(MenusAndTabsRealProgram, TabAndTheKeysReachTheProgramTable)
{
    ASSERT_TRUE(pressAndSeeRing({}, nameCell(0), "table"));
    ASSERT_TRUE(pressAndSeeRing("Tab", liveSetSlot(0, 0), "live-set-a1"));
    program->keepScreenshot(window, shotName("live-set-a1"));
    for (int i = 1; i < 31; ++i)
        program->pressKey("Tab");
    ASSERT_TRUE(pressAndSeeRing("Tab", liveSetSlot(3, 7), "live-set-d8"));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(pressAndSeeRing("Tab", headerButton(i), "header-" + juce::String(i)));
    ASSERT_TRUE(pressAndSeeRing("Tab", nameCell(0), "table-again"));
    ASSERT_TRUE(pressAndSeeRing("Down", nameCell(1), "second-row"));
    ASSERT_TRUE(pressAndSeeRing(
        "Right", juce::Rectangle<int>(48 + 180 + 110 + 48 + 4 * 80, 28 + 25, 140, 25) + pageOrigin, "tuning"));
    program->keepScreenshot(window, shotName("program-table-tuning-cell"));
    program->pressKey("Return");
    ASSERT_TRUE(program->waitUntil([&] { return openPopup() != 0; })) << "the tuning's list opens";
    program->pressKey("Down");
    program->pressKey("Return");
    EXPECT_TRUE(program->waitForWindowTitle(window, applicationName + " - Untitled (edited)"))
        << program->getTitle(window);
    EXPECT_TRUE(program->waitForMainWindowAlone());
}

// On the MICROTUNING page the tiles wear the ring first (the arrows page through them); Tab goes on to the user
// scale and user octave buttons, where Space chooses one, over the key cells to RECEIVE, WRITE, INITIALIZE and
// TEMPLATE, where Return opens the templates.
TEST_P(MenusAndTabsRealProgram, TabAndTheKeysReachTheTuningPage)
{
    program->pressKey("ctrl+Prior");
    ASSERT_TRUE(program->waitWhileMoving(window, {860, 10}, [&] { return frontTab() == 5; }));
    const auto onPage = [&](juce::Rectangle<int> area) { return area + pageOrigin + juce::Point<int>(75, 0); };
    ASSERT_TRUE(pressAndSeeRing({}, onPage({110, 361, 468, 42}), "tiles"));
    const auto octave3 = onPage({299, 104, 80, 24});
    for (int i = 0; i < 9; ++i)
        program->pressKey("Tab");
    ASSERT_TRUE(pressAndSeeRing({}, octave3, "user-octave-3"));
    // The chosen slot's button shows the lit bar, a lighter grey than the others' dark one.
    const auto face = [&] { return program->screenshot(window).getPixelAt(octave3.getX() + 8, octave3.getCentreY()); };
    const auto dark = face();
    program->pressKey("space");
    EXPECT_TRUE(program->waitWhileMoving(window, {860, 10},
                                         [&] { return face().getBrightness() > dark.getBrightness() + 0.2f; }))
        << "Space chooses user octave 3: " << dark.toDisplayString(true) << " to " << face().toDisplayString(true);
    program->keepScreenshot(window, shotName("tuning-user-octave-3"));
    // The three octave buttons left and the 24 key cells.
    for (int i = 0; i < 3 + 24; ++i)
        program->pressKey("Tab");
    const juce::Rectangle<int> commands[] = {
        {579, 163, 80, 24}, {579, 198, 80, 24}, {579, 286, 80, 24}, {579, 325, 80, 24}};
    for (const auto& button : commands)
        ASSERT_TRUE(pressAndSeeRing("Tab", onPage(button), "command-" + juce::String(button.getY())));
    program->pressKey("Return");
    const auto templates = program->waitForTitle("Tuning Templates");
    ASSERT_NE(templates, 0u) << program->describeDesktop();
    program->pressKey("Escape");
    EXPECT_TRUE(program->waitForMainWindowAlone()) << program->describeDesktop();
}

// The live set from the keyboard alone: Ctrl+V puts the program selected in the table into a slot, Ctrl+C and
// Ctrl+V copy a slot, Ctrl+X and Ctrl+V swap two, Delete empties one (and Ctrl+Z from a slot undoes that), the arrows
// go from slot to slot, and Return makes a slot's program the current one. The saved library holds the result.
TEST_P(MenusAndTabsRealProgram, TheLiveSetFromTheKeyboard)
{
    const auto selected = [&](int row) { return rowLooksSelected(program->screenshot(window), row); };
    ASSERT_TRUE(pressAndSeeRing({}, nameCell(0), "table"));
    program->pressKey("Down");
    ASSERT_TRUE(pressAndSeeRing("Down", nameCell(2), "table-row-3"));
    ASSERT_TRUE(pressAndSeeRing("Tab", liveSetSlot(0, 0), "slot-a1"));
    program->pressKey("ctrl+v"); // program 3
    ASSERT_TRUE(program->waitForWindowTitle(window, applicationName + " - Untitled (edited)"))
        << program->getTitle(window);

    ASSERT_TRUE(pressAndSeeRing("shift+Tab", nameCell(2), "back-in-the-table"));
    program->pressKey("Down");
    ASSERT_TRUE(pressAndSeeRing("Tab", liveSetSlot(0, 0), "slot-a1-again"));
    ASSERT_TRUE(pressAndSeeRing("Right", liveSetSlot(0, 1), "slot-a2"));
    program->pressKey("ctrl+v"); // program 4
    program->pressKey("ctrl+c");
    ASSERT_TRUE(pressAndSeeRing("Down", liveSetSlot(1, 1), "slot-b2"));
    program->keepScreenshot(window, shotName("live-set-a2-taken"));
    program->pressKey("ctrl+v"); // B-2: A-2's program 4
    program->pressKey("Right");
    program->pressKey("ctrl+v"); // B-3: program 4
    program->pressKey("Escape");

    program->pressKey("Left");
    program->pressKey("Left");
    ASSERT_TRUE(pressAndSeeRing("Up", liveSetSlot(0, 0), "slot-a1-to-swap"));
    program->pressKey("ctrl+x");
    program->pressKey("Down");
    program->pressKey("ctrl+v"); // B-1 and A-1 swap: B-1 program 3, A-1 empty
    program->pressKey("Right");
    program->pressKey("Delete"); // B-2 empty
    program->pressKey("ctrl+z"); // B-2 program 4 again
    ASSERT_TRUE(pressAndSeeRing("Left", liveSetSlot(1, 0), "slot-b1"));
    program->pressKey("Return");
    EXPECT_TRUE(program->waitWhileMoving(window, {860, 10}, [&] { return selected(2) && !selected(3); }))
        << "Return on B-1 makes program 3 current: its row is selected";
    program->keepScreenshot(window, shotName("live-set-b1-made-current"));

    const auto saved = config.file("LiveSet.snvrlib");
    ASSERT_TRUE(saveWithCtrlS(*program, window, saved));
    x47390_data::LibraryData library;
    ASSERT_EQ(x47390_file::LibraryFileReader(&library).read(saved), 0);
    constexpr int e = x47390_data::FavoriteData::emptyEntry;
    const std::array<int, 8> bankA{e, 3, e, e, e, e, e, e}, bankB{2, 3, 3, e, e, e, e, e};
    EXPECT_EQ(library.getFavoriteData().entries[0], bankA);
    EXPECT_EQ(library.getFavoriteData().entries[1], bankB);
    for (int bank : {2, 3})
        for (int entry : library.getFavoriteData().entries[(size_t) bank])
            EXPECT_EQ(entry, e);
}

INSTANTIATE_TEST_SUITE_P(Desktop, MenusAndTabsRealProgram, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(testsupport::desktopName(info.param)); });

namespace
{
// The program alone, the preset window closed at the start and placed left of the main window once opened.
class PresetWindowKeysRealProgram : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RealProgram::writePreferences(
            config.get(), {{"AutoReceive", "0"}, {"ProgramListHeight", "25"}, {"ShowPresetWindow", "0"},
                           {"PresetWindowPositionX", "0"}, {"PresetWindowPositionY", "0"},
                           {"PresetWindowWidth", "280"}, {"PresetWindowHeight", "600"},
                           {"MainWindowPositionX", "300"}, {"MainWindowPositionY", "0"}, {"MainWindowHeight", "700"}}));
        RealProgram::Options options;
        options.configHome = config.get();
        options.windowManager = GetParam();
        program = std::make_unique<RealProgram>(options);
        window = program->waitForMainWindow();
        ASSERT_NE(window, 0u) << program->getOutput();
        ASSERT_TRUE(program->waitWhileMoving(window, {860, 10}, [&] { return rowLooksSelected(shot(), 0); }));
    }

    juce::Image shot() { return program->screenshot(window); }

    // Waits until the program's windows are these many, after it has handled what was sent to the window.
    bool windowsAre(size_t count, unsigned long handledBy)
    {
        return program->waitUntilHandled(handledBy)
               && program->waitUntil([&] { return program->getWindows().size() == count; });
    }

    testsupport::TemporaryFolder config;
    std::unique_ptr<RealProgram> program;
    unsigned long window = 0;
};
} // namespace

// With the preset window active, after Ctrl+P or after a drag from it, the menus' keys work as in the main window:
// Ctrl+, opens Preferences, Ctrl+Z and Ctrl+Shift+Z undo and redo, Ctrl+S saves, Ctrl+Q quits. While a dialog runs
// they do nothing.
TEST_P(PresetWindowKeysRealProgram, TheMenusKeysWorkFromThePresetWindow)
{
    program->pressKeyIn(window, "ctrl+p");
    const auto presets = program->waitForTitle("Presets");
    ASSERT_NE(presets, 0u) << program->describeDesktop();
    ASSERT_TRUE(program->focusWindow(presets));
    program->pressKey("ctrl+comma");
    const auto preferences = program->waitForTitle("Preferences");
    ASSERT_NE(preferences, 0u) << "Ctrl+, from the preset window\n" << program->describeDesktop();

    // Preferences runs: Ctrl+O and Ctrl+L in the preset window open nothing. The program gives the keyboard back
    // to the dialog as soon as the window it blocks gets it, so it is kept from running while the server gives the
    // preset window the keyboard and sends it the keys.
    for (const auto* keys : {"ctrl+o", "ctrl+l"})
    {
        program->sendSignal(SIGSTOP);
        EXPECT_TRUE(program->focusWindow(presets)) << program->describeDesktop();
        program->pressKey(keys);
        program->getFocusedWindow(); // a question to the server: it answers once it has made the keys
        program->sendSignal(SIGCONT);
        program->nudgeMouse(presets);
    }
    EXPECT_TRUE(windowsAre(3, presets)) << program->describeDesktop();
    ASSERT_TRUE(program->focusWindow(preferences));
    program->pressKey("Escape");
    ASSERT_TRUE(program->waitUntil([&] { return program->getWindows().size() == 2; })) << program->describeDesktop();

    // A preset program dragged from the preset window onto row 6 of the table: an edit, with the preset window
    // still active. Its library opens first, once it has been read and drawn.
    const auto presetsShot = [&] { return program->screenshot(presets); };
    const auto lightIn = [&](juce::Rectangle<int> area)
    {
        const auto picture = presetsShot();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (picture.getPixelAt(x, y).getBrightness() > 0.5f)
                    return true;
        return false;
    };
    ASSERT_TRUE(program->waitWhileMoving(window, {860, 10}, [&] { return lightIn({20, 5, 150, 15}); }));
    ASSERT_TRUE(program->focusWindow(presets));
    program->clickIn(presets, {8, 12});
    ASSERT_TRUE(program->waitWhileMoving(window, {860, 10}, [&] { return lightIn({40, 30, 150, 15}); }));
    const auto inMain = [&](juce::Point<int> mainPoint)
    {
        return mainPoint + program->getWindowBounds(window).getPosition()
               - program->getWindowBounds(presets).getPosition();
    };
    program->drag(presets, {100, 25 + 12}, inMain({150, rowsTop + rowHeight * 5 + 12}));
    program->nudgeMouse(presets);
    const auto edited = applicationName + " - Untitled (edited)", unedited = applicationName + " - Untitled";
    ASSERT_TRUE(program->waitForWindowTitle(window, edited)) << program->getTitle(window);
    // The window manager keeps the window the drag began in active. On a bare server the drag's picture took the
    // keyboard and left it to nobody; the test gives it back as a window manager would.
    if (program->hasWindowManager())
        ASSERT_EQ(program->getFocusedWindow(), presets) << program->describeDesktop();
    else
        ASSERT_TRUE(program->focusWindow(presets));

    program->pressKey("ctrl+z");
    EXPECT_TRUE(program->waitForWindowTitle(window, unedited))
        << "Ctrl+Z undid the drop: " << program->getTitle(window);
    program->pressKey("ctrl+shift+z");
    EXPECT_TRUE(program->waitForWindowTitle(window, edited)) << "Ctrl+Shift+Z redid it: " << program->getTitle(window);

    const auto saved = config.file("FromPresets.snvrlib");
    ASSERT_TRUE(saveWithCtrlS(*program, window, saved));
    EXPECT_TRUE(saved.existsAsFile());

    program->pressKeyIn(presets, "ctrl+q");
    EXPECT_EQ(program->waitForExit(), 0) << program->getOutput();
}

INSTANTIATE_TEST_SUITE_P(Desktop, PresetWindowKeysRealProgram, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(testsupport::desktopName(info.param)); });
