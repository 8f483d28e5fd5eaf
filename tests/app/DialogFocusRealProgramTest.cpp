// Where the keyboard and the mouse go in the real program once a dialog has gone, driven by real X input against
// the simulated instrument on the MIDI socket bridge, on a bare X server and under a window manager.
#include "tests/app/HeldAnswers.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tools/simulator/BridgeInstrumentServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

using testsupport::RealProgram;
using simulator::MessageKind;

namespace
{
// Main window layout with rows of 25: menu bar 20, header 85, tab bar 30, table header 28.
constexpr int rowsTop = 20 + 85 + 30 + 28;
constexpr int rowHeight = 25;

juce::Point<int> namePoint(int row) { return {100, rowsTop + rowHeight * row + rowHeight / 2}; }

juce::String programName(const simulator::Bytes& binary)
{
    return binary.size() > 16 ? juce::String::fromUTF8(reinterpret_cast<const char*>(binary.data()) + 4, 12).trimEnd()
                              : juce::String();
}

class DialogFocusRealProgram : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::unique_ptr<RealProgram> start(bool receiveAtStart, const juce::StringArray& arguments = {})
    {
        EXPECT_TRUE(RealProgram::writePreferences(
            folder.file("config"), {{"AutoReceive", receiveAtStart ? "1" : "0"}, {"ProgramListHeight", "25"}}));
        RealProgram::Options options;
        options.bridgeSocket = socket;
        options.configHome = folder.file("config");
        options.windowManager = GetParam();
        options.arguments = arguments;
        auto program = std::make_unique<RealProgram>(options);
        window = program->waitForMainWindow();
        EXPECT_NE(window, 0u) << program->getOutput();
        return program;
    }

    // Presses the key that ends the dialog and, the delay later by the X server's clock, the next one, while the
    // program is kept from running: the server sends both where the keyboard was, to the dialog, as it does when
    // the user types faster than a busy program answers.
    static void typeOnWhileTheProgramWaits(RealProgram& program, const juce::String& ending, const juce::String& next)
    {
        program.sendSignal(SIGSTOP);
        program.pressKey(ending);
        program.pressKey(next, 50);
        // A question to the server: it answers once it has made both keys.
        program.getFocusedWindow();
        program.sendSignal(SIGCONT);
    }

    // In the name editor that has the keyboard: the name replaces the old one, and the instrument is sent the
    // renamed program.
    void typeName(RealProgram& program, const juce::String& name, const char* when)
    {
        program.pressKey("ctrl+a");
        program.typeText(name);
        program.pressKey("Return");
        EXPECT_TRUE(program.waitUntil([&] { return programName(instrument.getCurrentProgram()) == name; }))
            << when << ": the instrument's current program is \"" << programName(instrument.getCurrentProgram())
            << "\"\n" << program.describeDesktop();
    }

    testsupport::TemporaryFolder folder;
    simulator::SimulatedInstrument instrument;
    const juce::String socket = folder.file("instrument.sock").getFullPathName();
    simulator::BridgeInstrumentServer server{instrument, socket.toStdString()};
    unsigned long window = 0;
};
} // namespace

// The receive at start runs two transfers, each under a dialog that closes itself. Right after them a double-click
// on a program's name opens its editor, where the name typed then goes; the instrument is sent the renamed program.
// So it does when the keyboard was in another program's window and the program, busy, takes both clicks before the
// focus event that its first click asked the server for: the late event must not take the keyboard from the editor.
TEST_P(DialogFocusRealProgram, ADoubleClickRenamesRightAfterTheReceiveAtStart)
{
    auto program = start(true);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(program->waitUntil([&] { return instrument.getCount(MessageKind::userSlotHeaderRequest) == 48; }))
        << program->getOutput() << " programs received " << instrument.getCount(MessageKind::programRequest);
    ASSERT_TRUE(program->waitForMainWindowAlone()) << program->describeDesktop();

    // Two clicks 80 ms apart, as a hand makes them, on the second row's name.
    program->click(window, namePoint(1), 1, 2, 80);
    typeName(*program, "Renamed", "right after the receive");
    program->keepScreenshot(window, "focus/" + juce::String(testsupport::desktopName(GetParam())) +
                                        "-renamed-after-the-receive-at-start");

    const auto other = program->openWindowOfAnotherProgram();
    ASSERT_TRUE(program->focusWindow(other));
    program->sendSignal(SIGSTOP);
    program->click(window, namePoint(2), 1, 2, 80);
    // A question to the server: it answers once it has made both clicks.
    program->getFocusedWindow();
    program->sendSignal(SIGCONT);
    ASSERT_TRUE(program->waitUntil([&] { return program->getFocusedWindow() == window; }))
        << program->describeDesktop();
    typeName(*program, "Again", "from another program's window");
}

// The key typed right after the one that closed a dialog reaches the main window: after Escape on an error with OK
// alone, which the window itself answers, and after Escape on a question, which presses its Cancel button.
TEST_P(DialogFocusRealProgram, TheKeyTypedRightAfterEscapeReachesTheMainWindow)
{
    const auto damaged = folder.file("Damaged.snvrlib");
    ASSERT_TRUE(damaged.replaceWithText("not a library"));
    auto program = start(false, {damaged.getFullPathName()});
    ASSERT_NE(window, 0u);
    // The pointer rests off the windows: keys reach a window only through the keyboard focus.
    program->moveMouse(window, {-100, 10});

    const auto error = program->waitForTitle("Error");
    ASSERT_NE(error, 0u) << program->getOutput();
    ASSERT_TRUE(program->focusWindow(error));
    ASSERT_TRUE(program->waitUntilHandled(error));
    // Ctrl+T asks before it writes to the instrument.
    typeOnWhileTheProgramWaits(*program, "Escape", "ctrl+t");
    auto question = program->waitForTitle("Write to the sonavire");
    ASSERT_NE(question, 0u) << "Ctrl+T after Escape on the error\n" << program->describeDesktop();

    ASSERT_TRUE(program->focusWindow(question));
    ASSERT_TRUE(program->waitUntilHandled(question));
    typeOnWhileTheProgramWaits(*program, "Escape", "ctrl+t");
    ASSERT_TRUE(program->waitUntil(
        [&]
        {
            const auto windows = program->getWindows();
            return windows.size() == 2 && windows[0].first != question && windows[1].first != question;
        }))
        << "Ctrl+T after Escape on the question\n" << program->describeDesktop();
    question = program->waitForTitle("Write to the sonavire");
    ASSERT_NE(question, 0u);
    program->focusWindow(question);
    program->pressKey("Escape");
    EXPECT_TRUE(program->waitForMainWindowAlone()) << program->describeDesktop();
    EXPECT_EQ(instrument.getCount(MessageKind::programWrite), 0);
}

// A transfer's dialog that closes by itself while the user types in another program's window leaves the keyboard
// there: what is typed next reaches that window, and nothing of it the program (Ctrl+P would show the preset window,
// Return open the name editor or press a button). Where the receive was asked for has the keys once the user comes
// back to the main window: the program table, whose Return opens the name editor, or the header's RECEIVE ALL, which
// its command disabled during the dialog and then enabled again.
TEST_P(DialogFocusRealProgram, ADialogThatClosesByItselfLeavesTheKeyboardWithAnotherProgram)
{
    auto program = start(false);
    ASSERT_NE(window, 0u);
    const auto other = program->openWindowOfAnotherProgram();
    ASSERT_NE(other, 0u);

    const auto receiveWhileTheUserIsElsewhere = [&](const std::function<void()>& askForIt)
    {
        const int octavesBefore = instrument.getCount(MessageKind::octaveRequest);
        {
            const testsupport::HeldAnswers answers(instrument, {MessageKind::programRequest});
            askForIt();
            const auto receiving = program->waitForTitle("Receive Library");
            ASSERT_NE(receiving, 0u) << program->getOutput();
            // The program sees its dialog take the keyboard, then the user go to the other window.
            ASSERT_TRUE(program->focusWindow(receiving));
            ASSERT_TRUE(program->waitUntilHandled(receiving));
            ASSERT_TRUE(program->focusWindow(other));
            ASSERT_TRUE(program->waitUntilHandled(receiving));
        }
        ASSERT_TRUE(program->waitUntil(
            [&] { return instrument.getCount(MessageKind::octaveRequest) == octavesBefore + 6; },
            2 * testsupport::hangMs))
            << program->getOutput();
        ASSERT_TRUE(program->waitForMainWindowAlone()) << program->describeDesktop();
        ASSERT_TRUE(program->waitUntilAtRest());
        EXPECT_EQ(program->getFocusedWindow(), other) << program->describeDesktop();

        program->takeKeysTypedInto(other);
        for (const auto* key : {"ctrl+p", "Return"})
            program->pressKey(key);
        EXPECT_EQ(program->takeKeysTypedInto(other), 3) << "Ctrl, P and Return\n" << program->describeDesktop();
        ASSERT_TRUE(program->waitUntilAtRest());
        ASSERT_EQ(program->getWindows().size(), 1u) << program->describeDesktop();
        ASSERT_TRUE(program->focusWindow(window));
    };

    {
        SCOPED_TRACE("Ctrl+L in the program table");
        ASSERT_NO_FATAL_FAILURE(receiveWhileTheUserIsElsewhere([&] { program->pressKeyIn(window, "ctrl+l"); }));
        program->pressKey("Return");
        typeName(*program, "Back", "back from another program's window");
    }
    {
        SCOPED_TRACE("the header's RECEIVE ALL");
        // Back from the table, Tab reaches the header's last button, then the one before it: RECEIVE ALL.
        ASSERT_NO_FATAL_FAILURE(receiveWhileTheUserIsElsewhere(
            [&]
            {
                for (const auto* key : {"shift+Tab", "shift+Tab", "space"})
                    program->pressKey(key);
            }));
        // The button has the keys again: Space presses it.
        program->pressKey("space");
        EXPECT_NE(program->waitForTitle("Receive Library"), 0u) << program->describeDesktop();
        EXPECT_TRUE(program->waitForMainWindowAlone()) << program->describeDesktop();
    }
}

// Dialogs that open by themselves while the user types in another program's window leave the keyboard there, by the
// program and by the window manager, however long they show and as they end by themselves. Every key typed meanwhile
// reaches that window (Return or Escape would answer the start's report, Escape cancel a receive, Ctrl+P show the
// preset window), and the dialog shows above the main window all the same. A click on it gives it the keyboard: its
// Return then answers it, and the keyboard goes back to the main window.
TEST_P(DialogFocusRealProgram, DialogsThatOpenByThemselvesLeaveTheKeyboardWithAnotherProgram)
{
    std::unique_ptr<RealProgram> program;
    unsigned long other = 0;

    // The dialog with that title opens, or has opened, by itself; the user has gone to the other window before.
    const auto opensByItself = [&](const juce::String& title, unsigned long& dialog)
    {
        dialog = program->waitForTitle(title);
        ASSERT_NE(dialog, 0u) << program->getOutput();
        ASSERT_TRUE(program->waitUntilHandled(dialog));
        const auto windows = program->getWindows(); // from the bottom of the stack up
        const auto stackIndex = [&](unsigned long id)
        {
            return std::find_if(windows.begin(), windows.end(), [&](const auto& entry) { return entry.first == id; })
                   - windows.begin();
        };
        EXPECT_GT(stackIndex(dialog), stackIndex(window)) << program->describeDesktop();

        program->takeKeysTypedInto(other);
        for (const auto* key : {"Return", "Escape", "Tab", "ctrl+p"})
            program->pressKey(key);
        ASSERT_EQ(program->takeKeysTypedInto(other), 5)
            << "Return, Escape, Tab, Ctrl and P\n" << program->describeDesktop();
        ASSERT_TRUE(program->waitUntilHandled(dialog));
        EXPECT_EQ(program->getTitle(dialog), title) << "still open";
        EXPECT_EQ(program->getFocusedWindow(), other) << program->describeDesktop();
        EXPECT_EQ(program->takeFocusLossesOf(other), 0);
    };

    {
        SCOPED_TRACE("the start's report");
        // The start's search gets no answer: once it has waited its time, the receive at start opens its dialog with
        // the report. The user goes to the other window during the search, while the program is stopped; a start
        // whose report came first (a busy machine kept the test from running) is tried again.
        for (int attempt = 0; attempt < 5 && program == nullptr; ++attempt)
        {
            instrument.clearLog();
            instrument.clearFaults();
            instrument.injectFault(MessageKind::searchRequest, 1, simulator::Fault::silence);
            auto started = start(true);
            ASSERT_NE(window, 0u);
            started->sendSignal(SIGSTOP);
            other = started->openWindowOfAnotherProgram();
            ASSERT_NE(other, 0u);
            ASSERT_TRUE(started->focusWindow(other));
            const bool beforeTheReport = started->getWindows().size() == 1;
            started->sendSignal(SIGCONT);
            if (beforeTheReport)
                program = std::move(started);
        }
        ASSERT_NE(program, nullptr) << "every start showed its report before the test went to another window";
        program->takeFocusLossesOf(other);
        unsigned long report = 0;
        ASSERT_NO_FATAL_FAILURE(opensByItself("Receive Library", report));

        program->click(report, {10, 10});
        ASSERT_TRUE(program->waitUntil([&] { return program->getFocusedWindow() == report; }))
            << program->describeDesktop();
        program->pressKey("Return");
        ASSERT_TRUE(program->waitForMainWindowAlone()) << program->describeDesktop();
        EXPECT_EQ(program->takeKeysTypedInto(other), 0);
        EXPECT_TRUE(program->waitUntil([&] { return program->getFocusedWindow() == window; }))
            << program->describeDesktop();
        program.reset();
    }
    {
        SCOPED_TRACE("Receive User Units after Receive Library");
        instrument.clearLog();
        instrument.clearFaults();
        testsupport::HeldAnswers answers(instrument, {MessageKind::programRequest, MessageKind::userSlotHeaderRequest});
        program = start(true);
        ASSERT_NE(window, 0u);
        // The user leaves while Receive Library runs.
        const auto receiving = program->waitForTitle("Receive Library");
        ASSERT_NE(receiving, 0u) << program->getOutput();
        ASSERT_TRUE(program->waitUntilHandled(receiving));
        other = program->openWindowOfAnotherProgram();
        ASSERT_NE(other, 0u);
        ASSERT_TRUE(program->focusWindow(other));
        ASSERT_TRUE(program->waitUntilHandled(receiving));
        program->takeFocusLossesOf(other);
        instrument.releaseAnswers(MessageKind::programRequest);

        unsigned long userUnits = 0;
        ASSERT_NO_FATAL_FAILURE(opensByItself("Receive User Units", userUnits));
        answers.release();
        ASSERT_TRUE(program->waitUntil([&] { return instrument.getCount(MessageKind::userSlotHeaderRequest) == 48; }))
            << program->getOutput();
        ASSERT_TRUE(program->waitForMainWindowAlone()) << program->describeDesktop();
        ASSERT_TRUE(program->waitUntilAtRest());
        EXPECT_EQ(program->getFocusedWindow(), other) << program->describeDesktop();
        EXPECT_EQ(program->takeFocusLossesOf(other), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, DialogFocusRealProgram, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(testsupport::desktopName(info.param)); });
