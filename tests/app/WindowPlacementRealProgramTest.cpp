// Where the real program's two windows open, on a bare X server and under a window manager that frames
// them: back exactly where they were after a close and reopen and after a restart, brought onto the screen
// when stored somewhere out of reach, and each with its own icon for the window manager. Every kind of window
// also opens in its place under a window manager that is slow to answer.
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace
{
using testsupport::RealProgram;

const juce::Rectangle<int> screen(0, 0, 1280, 1024);
// Both windows stored, the main one at (40, 60) 700 high and the preset window at (901, 120) 250 by 500.
const std::vector<std::pair<juce::String, juce::String>> bothWindowsStored = {
    {"ShowPresetWindow", "1"},     {"PresetWindowPositionX", "901"}, {"PresetWindowPositionY", "120"},
    {"PresetWindowWidth", "250"},  {"PresetWindowHeight", "500"},    {"MainWindowPositionX", "40"},
    {"MainWindowPositionY", "60"}, {"MainWindowHeight", "700"},      {"AutoReceive", "0"}};
constexpr int deadlineMs = testsupport::hangMs;

juce::StringArray storedEntries(const juce::File& file)
{
    juce::StringArray entries;
    if (const auto root = juce::XmlDocument::parse(file))
        for (auto* child : root->getChildIterator())
            entries.add(child->getTagName() + "=" + child->getStringAttribute("Value"));
    return entries;
}

// Keeps a picture of the screen once the windows have painted what their moves uncovered.
void keepSettledScreen(RealProgram& program, unsigned long main, const juce::String& name)
{
    juce::Image last;
    program.waitWhileMoving(
        main, {program.getWindowBounds(main).getWidth() - 20, 10},
        [&]
        {
            auto now = program.screenshot(0);
            const bool settled = testsupport::samePixels(now, last);
            last = now;
            return settled;
        },
        deadlineMs);
    program.keepScreenshot(0, name);
}

class WindowPlacementRealProgram : public ::testing::TestWithParam<bool>
{
protected:
    static bool withWindowManager() { return GetParam(); }

    RealProgram::Options options(const juce::File& config) const
    {
        RealProgram::Options result;
        result.configHome = config;
        result.windowManager = withWindowManager();
        return result;
    }

    static juce::String desktopName() { return withWindowManager() ? "openbox" : "bare"; }

    // Waits until the window has these bounds (a window manager frames and moves a new window after it
    // shows); the bounds it has then.
    static juce::Rectangle<int> settledBounds(RealProgram& program, unsigned long window, juce::Rectangle<int> expected)
    {
        RealProgram::waitUntil([&] { return program.getWindowBounds(window) == expected; }, deadlineMs);
        return program.getWindowBounds(window);
    }

    // Waits until the window and its frame lie where a user can reach them: the whole frame (title bar
    // included) on the screen.
    static bool waitUntilReachable(RealProgram& program, unsigned long window)
    {
        return RealProgram::waitUntil(
            [&]
            {
                const auto frame = program.getFrameBounds(window);
                return !frame.isEmpty() && screen.contains(frame) &&
                       (!program.hasWindowManager() || frame != program.getWindowBounds(window));
            },
            deadlineMs);
    }
};
} // namespace

TEST_P(WindowPlacementRealProgram, BothWindowsComeBackExactlyWhereTheyWere)
{
    const juce::Rectangle<int> mainBounds(40, 60, 940, 700), presetBounds(901, 120, 250, 500);
    testsupport::TemporaryFolder config;
    ASSERT_TRUE(RealProgram::writePreferences(config.get(), bothWindowsStored));

    for (int start = 1; start <= 2; ++start)
    {
        SCOPED_TRACE("start " + juce::String(start));
        RealProgram program(options(config.get()));
        ASSERT_TRUE(program.isStarted());
        ASSERT_EQ(program.hasWindowManager(), withWindowManager());
        const auto main = program.waitForMainWindow();
        ASSERT_NE(main, 0u) << program.getOutput();
        auto presets = program.waitForTitle("Presets");
        ASSERT_NE(presets, 0u) << program.getOutput();
        EXPECT_EQ(settledBounds(program, main, mainBounds), mainBounds);
        EXPECT_EQ(settledBounds(program, presets, presetBounds), presetBounds);
        if (start == 1)
        {
            keepSettledScreen(program, main, "placement/" + desktopName() + "-both-windows");
            // The preset window gives the window manager its own icon, the main window's.
            const auto mainIcon = program.getWindowIcon(main);
            const auto presetIcon = program.getWindowIcon(presets);
            ASSERT_TRUE(mainIcon.isValid());
            ASSERT_TRUE(presetIcon.isValid());
            EXPECT_EQ(presetIcon.getBounds(), mainIcon.getBounds());
            EXPECT_EQ(presetIcon.getPixelAt(presetIcon.getWidth() / 2, presetIcon.getHeight() / 2),
                      mainIcon.getPixelAt(mainIcon.getWidth() / 2, mainIcon.getHeight() / 2));
        }

        // Closed and opened again (Ctrl+P) twice: no creep.
        for (int reopen = 1; reopen <= 2; ++reopen)
        {
            SCOPED_TRACE("reopened " + juce::String(reopen));
            program.closeWindow(presets);
            ASSERT_TRUE(program.waitUntil(
                [&]
                {
                    for (const auto& [window, title] : program.getWindows())
                        if (title == "Presets")
                            return false;
                    return true;
                },
                deadlineMs));
            ASSERT_TRUE(program.focusWindow(main));
            program.pressKey("ctrl+p");
            presets = program.waitForTitle("Presets", deadlineMs);
            ASSERT_NE(presets, 0u) << program.getOutput();
            EXPECT_EQ(settledBounds(program, presets, presetBounds), presetBounds);
        }

        ASSERT_EQ(program.closeAndWaitForExit(main), 0) << program.getOutput();
        const auto stored = storedEntries(program.getPreferencesFile());
        for (const auto* expected :
             {"MainWindowPositionX=40", "MainWindowPositionY=60", "MainWindowHeight=700", "PresetWindowPositionX=901",
              "PresetWindowPositionY=120", "PresetWindowWidth=250", "PresetWindowHeight=500", "ShowPresetWindow=1"})
            EXPECT_TRUE(stored.contains(expected)) << expected << " in " << stored.joinIntoString(" ");
    }
}

TEST_P(WindowPlacementRealProgram, StoredPositionsOutOfReachAreBroughtOntoTheScreen)
{
    struct Case
    {
        const char* what;
        juce::Point<int> main, presets;
    };
    const Case cases[] = {
        // Stored at scale 1 and opened on a screen of half the size, the main one gone to the right.
        {"off the screen", {2000, 1500}, {1691, 1476}},
        // Title bars above the screen's top (under a window manager; a bare server has none).
        {"title bars above the top", {100, 5}, {600, 3}},
        // Only a sliver on the screen. (A negative coordinate means no stored position: centred.)
        {"mostly off the screen", {1100, 100}, {1200, 300}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TemporaryFolder config;
        ASSERT_TRUE(RealProgram::writePreferences(config.get(), {{"ShowPresetWindow", "1"},
                                                                 {"PresetWindowPositionX", juce::String(c.presets.x)},
                                                                 {"PresetWindowPositionY", juce::String(c.presets.y)},
                                                                 {"PresetWindowWidth", "250"},
                                                                 {"PresetWindowHeight", "500"},
                                                                 {"MainWindowPositionX", juce::String(c.main.x)},
                                                                 {"MainWindowPositionY", juce::String(c.main.y)},
                                                                 {"MainWindowHeight", "700"},
                                                                 {"AutoReceive", "0"}}));
        RealProgram program(options(config.get()));
        const auto main = program.waitForMainWindow();
        ASSERT_NE(main, 0u) << program.getOutput();
        const auto presets = program.waitForTitle("Presets");
        ASSERT_NE(presets, 0u) << program.getOutput();
        EXPECT_TRUE(waitUntilReachable(program, main))
            << program.getFrameBounds(main).toString() << program.getOutput();
        EXPECT_TRUE(waitUntilReachable(program, presets))
            << program.getFrameBounds(presets).toString() << program.getOutput();
        // The size stays as stored.
        EXPECT_EQ(program.getWindowBounds(main).getWidth(), 940);
        EXPECT_EQ(program.getWindowBounds(main).getHeight(), 700);
        EXPECT_EQ(program.getWindowBounds(presets).getWidth(), 250);
        EXPECT_EQ(program.getWindowBounds(presets).getHeight(), 500);
        keepSettledScreen(program, main,
                          "placement/" + desktopName() + "-brought-onto-screen-" +
                              juce::String(c.what).replaceCharacter(' ', '-'));
        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(deadlineMs), 0) << program.getOutput();
    }
}

// The stored-bounds cases of the start-up on both desktops: a first start centres the window 940 wide, a stored
// position and its clamped height are kept exactly, and a negative coordinate centres the window with the stored
// height. Whatever the first start gave, the next one opens the window where and as large as it was left.
TEST_P(WindowPlacementRealProgram, StoredBoundsAreClampedAndTheNextStartKeepsThem)
{
    struct Case
    {
        const char* what;
        std::optional<juce::Rectangle<int>> stored;
        juce::Rectangle<int> shown;
    };
    const Case cases[] = {
        // The content's own size is 870 by 640: the window takes its height, with the toolkit's title bar.
        {"first start", std::nullopt, screen.withSizeKeepingCentre(940, 668)},
        {"too tall", juce::Rectangle<int>(100, 80, 940, 2000), {100, 80, 940, 1400}},
        {"too short", juce::Rectangle<int>(100, 80, 940, 100), {100, 80, 940, 620}},
        {"negative x", juce::Rectangle<int>(-8, 80, 940, 700), screen.withSizeKeepingCentre(940, 700)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TemporaryFolder config;
        std::vector<std::pair<juce::String, juce::String>> preferences = {{"AutoReceive", "0"}};
        if (c.stored)
            preferences.insert(preferences.end(), {{"MainWindowPositionX", juce::String(c.stored->getX())},
                                                   {"MainWindowPositionY", juce::String(c.stored->getY())},
                                                   {"MainWindowHeight", juce::String(c.stored->getHeight())}});
        ASSERT_TRUE(RealProgram::writePreferences(config.get(), preferences));
        for (int start = 1; start <= 2; ++start)
        {
            SCOPED_TRACE("start " + juce::String(start));
            RealProgram program(options(config.get()));
            const auto main = program.waitForMainWindow();
            ASSERT_NE(main, 0u) << program.getOutput();
            EXPECT_EQ(settledBounds(program, main, c.shown), c.shown);
            ASSERT_EQ(program.closeAndWaitForExit(main), 0) << program.getOutput();
            const auto entries = storedEntries(program.getPreferencesFile());
            for (const auto& expected : {"MainWindowPositionX=" + juce::String(c.shown.getX()),
                                         "MainWindowPositionY=" + juce::String(c.shown.getY()),
                                         "MainWindowHeight=" + juce::String(c.shown.getHeight())})
                EXPECT_TRUE(entries.contains(expected)) << expected << " in " << entries.joinIntoString(" ");
        }
    }
}

// Once open, the windows are the user's and the window manager's: a window dragged by its title bar (moved by
// request on a bare server) and one moved and resized as soon as they have opened stay so while the program
// comes to rest, and open there again at the next start.
TEST_P(WindowPlacementRealProgram, WindowsMovedAsSoonAsTheyOpenStayWhereTheyWereMoved)
{
    const juce::Rectangle<int> mainMoved(20, 150, 940, 700), presetsMoved(970, 200, 300, 560);
    testsupport::TemporaryFolder config;
    ASSERT_TRUE(RealProgram::writePreferences(config.get(), bothWindowsStored));
    {
        RealProgram program(options(config.get()));
        const auto main = program.waitForMainWindow();
        ASSERT_NE(main, 0u) << program.getOutput();
        const auto presets = program.waitForTitle("Presets");
        ASSERT_NE(presets, 0u) << program.getOutput();
        const auto mainOpened = settledBounds(program, main, {40, 60, 940, 700});
        ASSERT_EQ(mainOpened, juce::Rectangle<int>(40, 60, 940, 700));
        ASSERT_EQ(settledBounds(program, presets, {901, 120, 250, 500}), juce::Rectangle<int>(901, 120, 250, 500));
        // The toolkit's first paint of a window puts it where the program last placed it: a move before that,
        // quicker than any hand, would not stay. Painted: the first program row selected, the preset list's
        // ground in its far corner.
        ASSERT_TRUE(program.waitWhileMoving(
            main, {mainOpened.getWidth() - 20, 10},
            [&]
            {
                const auto presetShot = program.screenshot(presets);
                return program.screenshot(main).getPixelAt(700, 175).getBrightness() > 0.12f &&
                       presetShot.getPixelAt(presetShot.getWidth() - 3, presetShot.getHeight() - 3) ==
                           juce::Colour(0xff111111);
            },
            deadlineMs));

        if (program.hasWindowManager())
        {
            // The user's hand on the middle of the title bar.
            const auto frame = program.getFrameBounds(main);
            const juce::Point<int> title(frame.getCentreX(), (frame.getY() + mainOpened.getY()) / 2);
            program.drag(0, title, title + (mainMoved.getPosition() - mainOpened.getPosition()));
        }
        else
        {
            program.requestBounds(main, mainMoved);
        }
        program.requestBounds(presets, presetsMoved);
        EXPECT_EQ(settledBounds(program, main, mainMoved), mainMoved);
        EXPECT_EQ(settledBounds(program, presets, presetsMoved), presetsMoved);

        // Nothing left that could move them back: the program has handled the moves and rests.
        ASSERT_TRUE(program.waitUntilHandled(main));
        ASSERT_TRUE(program.waitUntilAtRest()) << program.getOutput();
        EXPECT_EQ(program.getWindowBounds(main), mainMoved);
        EXPECT_EQ(program.getWindowBounds(presets), presetsMoved);
        keepSettledScreen(program, main, "placement/" + desktopName() + "-moved-by-the-user");
        ASSERT_EQ(program.closeAndWaitForExit(main), 0) << program.getOutput();
    }

    RealProgram program(options(config.get()));
    const auto main = program.waitForMainWindow();
    ASSERT_NE(main, 0u) << program.getOutput();
    const auto presets = program.waitForTitle("Presets");
    ASSERT_NE(presets, 0u) << program.getOutput();
    EXPECT_EQ(settledBounds(program, main, mainMoved), mainMoved);
    EXPECT_EQ(settledBounds(program, presets, presetsMoved), presetsMoved);
    ASSERT_EQ(program.closeAndWaitForExit(main), 0) << program.getOutput();
}

namespace
{
// Keeps two processors busy while it lives, as other builds and tests do on a shared machine.
class ProcessorLoad
{
public:
    ProcessorLoad()
    {
        for (int i = 0; i < 2; ++i)
            burners.emplace_back(
                [this]
                {
                    volatile unsigned long spin = 0;
                    while (!stopping.load(std::memory_order_relaxed))
                        spin = spin + 1;
                });
    }
    ~ProcessorLoad()
    {
        stopping = true;
        for (auto& burner : burners)
            burner.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::vector<std::thread> burners;
};

// How the window manager answers while a window opens: at once; held back once it has put the window into its
// frame, before it has moved the frame where the window belongs; or stopped from before the window is asked for
// until the program has done what it does without an answer (its question for the frame goes unanswered).
enum class Answers
{
    atOnce,
    heldWhileFraming,
    stopped
};

const char* describe(Answers answers)
{
    switch (answers)
    {
    case Answers::atOnce:
        return "answering at once";
    case Answers::heldWhileFraming:
        return "held while framing";
    case Answers::stopped:
        return "stopped";
    }
    return "";
}

// Makes the window manager answer so while the key opens a window, and lets it go on once the program has
// handled the key and whatever it did without the window manager.
bool openWhileAnswering(RealProgram& program, unsigned long main, const juce::String& key, Answers answers)
{
    if (answers == Answers::heldWhileFraming)
        program.holdWindowManagerAfterNextFraming();
    else if (answers == Answers::stopped)
        program.pauseWindowManager();
    program.pressKey(key);
    const bool handled = (answers != Answers::heldWhileFraming || program.waitUntilWindowManagerHeld()) &&
                         program.waitUntilHandled(main);
    program.resumeWindowManager();
    return handled;
}

// A kind of window of the program: how to open it (what comes before, then the key that opens it) and where it
// belongs.
struct WindowKind
{
    const char* title;
    std::function<void(RealProgram&)> prepare;
    const char* key;
    // Centred on the main window instead of on the screen.
    bool overTheMainWindow = false;
    // Where it was stored (a window the user closes from its frame); a dialog is centred.
    juce::Rectangle<int> stored;
};

// The window's bounds once nothing moves it any more: the window manager has answered a question asked after
// everything else and then the program has handled everything sent to it, twice with the same bounds.
juce::Rectangle<int> settledBounds(RealProgram& program, unsigned long window)
{
    juce::Rectangle<int> last;
    juce::Rectangle<int> now;
    RealProgram::waitUntil(
        [&]
        {
            program.answersFrameExtentsRequest();
            program.waitUntilHandled(window);
            now = program.getWindowBounds(window);
            const bool settled = now == last && program.getFrameBounds(window) != now;
            last = now;
            return settled;
        },
        deadlineMs);
    return now;
}

// Closes a window from its frame, or a dialog with Escape given to it until it has gone (a transfer's dialog may
// take the first as the end of its search).
bool closeWindowOrDialog(RealProgram& program, unsigned long window, bool fromItsFrame)
{
    if (fromItsFrame)
    {
        program.closeWindow(window);
        return program.waitForMainWindowAlone(deadlineMs);
    }
    return RealProgram::waitUntil(
        [&]
        {
            program.focusWindow(window);
            program.pressKey("Escape");
            return program.waitForMainWindowAlone(2000);
        },
        deadlineMs);
}
} // namespace

// Every window opens at its own size and place however slowly the window manager answers, and the preset window's
// place stays stored as it was. Each kind of window opens while the window manager answers at once, while it is
// held back in the middle of framing the window and while it is stopped, all under a load that keeps the
// processors busy.
TEST(WindowPlacementUnderASlowWindowManager, EveryWindowOpensAtItsSizeAndPlace)
{
    const juce::Rectangle<int> presetBounds(901, 120, 250, 500);
    testsupport::TemporaryFolder config;
    ASSERT_TRUE(RealProgram::writePreferences(config.get(), bothWindowsStored));
    RealProgram::Options options;
    options.configHome = config.get();
    options.windowManager = true;
    options.holdableWindowManager = true;
    RealProgram program(options);
    const auto main = program.waitForMainWindow();
    ASSERT_NE(main, 0u) << program.getOutput();
    const auto presets = program.waitForTitle("Presets");
    ASSERT_NE(presets, 0u) << program.getOutput();
    const auto mainBounds = settledBounds(program, main);
    ASSERT_EQ(mainBounds, juce::Rectangle<int>(40, 60, 940, 700));
    ASSERT_EQ(settledBounds(program, presets), presetBounds);
    ASSERT_TRUE(closeWindowOrDialog(program, presets, true));
    // An edit, which New asks about.
    ASSERT_TRUE(program.focusWindow(main));
    program.pressKey("ctrl+x");
    ASSERT_TRUE(program.waitForWindowTitle(main, "sonavire Sound Librarian - Untitled (edited)"))
        << program.getTitle(main);

    const auto nothing = [](RealProgram&) {};
    const WindowKind kinds[] = {
        {"Presets", nothing, "ctrl+p", false, presetBounds},
        {"Preferences", nothing, "ctrl+comma", false, {}},
        {"Unsaved changes", nothing, "ctrl+n", false, {}},
        // Without an instrument the transfer ends in its failure, in the same window.
        {"Receive Library", nothing, "ctrl+l", false, {}},
        // F10 opens the File menu; the Option menu is three to the right, About its third item.
        {"About sonavire Sound Librarian",
         [](RealProgram& p)
         {
             p.pressKey("F10");
             p.waitUntil([&] { return p.getWindows().size() > 1; });
             for (const auto* step : {"Right", "Right", "Right", "Down", "Down", "Down"})
                 p.pressKey(step);
         },
         "Return",
         false,
         {}},
        {"Save the library", nothing, "ctrl+shift+s", true, {}},
    };

    const ProcessorLoad load;
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.title);
        juce::Rectangle<int> first;
        for (const auto answers : {Answers::atOnce, Answers::heldWhileFraming, Answers::stopped, Answers::atOnce})
        {
            SCOPED_TRACE(describe(answers));
            ASSERT_TRUE(program.focusWindow(main)) << program.describeDesktop();
            kind.prepare(program);
            ASSERT_TRUE(openWhileAnswering(program, main, kind.key, answers)) << program.describeDesktop();
            const auto window = program.waitForTitle(kind.title);
            ASSERT_NE(window, 0u) << program.describeDesktop() << program.getOutput();
            const auto bounds = settledBounds(program, window);
            if (first.isEmpty())
                first = bounds;
            if (answers == Answers::heldWhileFraming)
                program.keepScreenshot(0, "placement/held-window-manager-" +
                                              juce::String(kind.title).replaceCharacter(' ', '-'));
            if (!kind.stored.isEmpty())
            {
                EXPECT_EQ(bounds, kind.stored) << bounds.toString();
            }
            else
            {
                // Centred, at the size it asks for, not the toolkit's first size of a new window.
                const auto centre = kind.overTheMainWindow ? mainBounds.getCentre() : screen.getCentre();
                EXPECT_LE(std::abs(bounds.getCentreX() - centre.x), 1) << bounds.toString();
                EXPECT_LE(std::abs(bounds.getCentreY() - centre.y), 1) << bounds.toString();
                EXPECT_NE(bounds.getWidth() * bounds.getHeight(), 128 * 128) << bounds.toString();
                EXPECT_EQ(bounds, first) << bounds.toString() << " first " << first.toString();
            }
            ASSERT_TRUE(closeWindowOrDialog(program, window, !kind.stored.isEmpty())) << program.describeDesktop();
        }
    }

    // The program ends (as at logout) while the window manager is held in the middle of framing the preset
    // window: the place stored is the window's own, not where the window manager's new frame lay meanwhile.
    ASSERT_TRUE(program.focusWindow(main));
    program.holdWindowManagerAfterNextFraming();
    program.pressKey("ctrl+p");
    ASSERT_TRUE(program.waitUntilWindowManagerHeld()) << program.describeDesktop();
    ASSERT_TRUE(program.waitUntilHandled(main));
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(deadlineMs), 0) << program.getOutput();
    program.resumeWindowManager();
    const auto stored = storedEntries(program.getPreferencesFile());
    for (const auto* expected :
         {"PresetWindowPositionX=901", "PresetWindowPositionY=120", "PresetWindowWidth=250", "PresetWindowHeight=500"})
        EXPECT_TRUE(stored.contains(expected)) << expected << " in " << stored.joinIntoString(" ");
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowPlacementRealProgram, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "UnderAWindowManager" : "OnABareXServer"; });
