// The real program's dialogs closed by the window manager (Alt+F4 under openbox, a close request on a bare X
// server): the main window has the keyboard again at once, and no key is taken as still held. Each dialog shows
// the program's icon.
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::RealProgram;

const juce::String applicationName("sonavire Sound Librarian");
constexpr int deadlineMs = testsupport::hangMs;

class DialogCloseRealProgram : public ::testing::TestWithParam<bool>
{
protected:
    static bool withWindowManager() { return GetParam(); }

    std::unique_ptr<RealProgram> start(const juce::StringArray& arguments = {})
    {
        RealProgram::Options options;
        options.windowManager = withWindowManager();
        options.arguments = arguments;
        auto program = std::make_unique<RealProgram>(options);
        main = program->waitForMainWindow();
        EXPECT_NE(main, 0u) << program->getOutput();
        return program;
    }

    // Waits for the dialog and gives it the keyboard, as the user's click or the window manager does. It shows
    // the window manager the main window's icon.
    unsigned long dialog(RealProgram& program, const juce::String& title)
    {
        const auto found = program.waitForTitle(title, deadlineMs);
        if (found == 0)
            return 0;
        program.focusWindow(found);
        const auto icon = program.getWindowIcon(found);
        const auto mainIcon = program.getWindowIcon(main);
        EXPECT_TRUE(icon.isValid()) << title << " has no icon";
        EXPECT_TRUE(testsupport::samePixels(icon, mainIcon)) << title;
        program.keepScreenshot(0, "dialogs/" + juce::String(testsupport::desktopName(withWindowManager())) + "-" + title);
        return found;
    }

    // Closes a dialog as the window manager does after Alt+F4, and the program never sees Alt's release. Under
    // openbox the keys come as a hurried hand types them, Alt let go before F4: the window manager holds the
    // keyboard while F4 is down and takes the release. On a bare server Alt is pressed in the dialog and let go
    // while no window has the keyboard, and then the dialog is asked to close.
    void closeByWindowManager(RealProgram& program, unsigned long window)
    {
        program.holdKey("Alt_L");
        if (withWindowManager())
        {
            program.holdKey("F4");
            program.releaseKey("Alt_L");
            program.releaseKey("F4");
            return;
        }
        program.focusWindow(0);
        program.releaseKey("Alt_L");
        program.closeWindow(window);
    }

    // Closes the dialog so, and the main window then has the keyboard, without a click.
    void closeAndSeeTheKeyboardBack(RealProgram& program, unsigned long dialog)
    {
        closeByWindowManager(program, dialog);
        ASSERT_TRUE(program.waitForMainWindowAlone(deadlineMs)) << program.describeDesktop();
        EXPECT_TRUE(program.waitUntil([&] { return program.getFocusedWindow() == main; }))
            << "the main window has the keyboard again\n" << program.describeDesktop();
        ASSERT_TRUE(program.waitUntilHandled(main)) << program.describeDesktop();
    }

    // Keys typed from here on reach the program only through the keyboard focus, not through the pointer
    // (on a bare server keys go to the window under the pointer while nobody has the focus).
    void movePointerOffTheWindows(RealProgram& program) { program.moveMouse(main, {-100, 10}); }

    unsigned long main = 0;
};
} // namespace

TEST_P(DialogCloseRealProgram, AfterTheWindowManagerClosesAQuestionTheMainWindowAnswersTheKeysAtOnce)
{
    auto program = start();
    ASSERT_NE(main, 0u);
    movePointerOffTheWindows(*program);
    ASSERT_TRUE(program->focusWindow(main));
    program->pressKey("ctrl+x");
    ASSERT_TRUE(program->waitForWindowTitle(main, applicationName + " - Untitled (edited)")) << program->getTitle(main);

    // Ctrl+N asks about the unsaved edit; the window manager closes the question (Cancel: nothing changes).
    program->pressKey("ctrl+n");
    auto question = dialog(*program, "Unsaved changes");
    ASSERT_NE(question, 0u) << program->getOutput();
    ASSERT_NO_FATAL_FAILURE(closeAndSeeTheKeyboardBack(*program, question));

    // Without a click, Ctrl+N asks again: the keys reach the main window, and Alt is not taken as held.
    program->pressKey("ctrl+n");
    question = program->waitForTitle("Unsaved changes", deadlineMs);
    ASSERT_NE(question, 0u) << program->describeDesktop();
    // In the question Escape cancels...
    program->pressKey("Escape");
    ASSERT_TRUE(program->waitForMainWindowAlone(deadlineMs)) << "Escape closes the question\n"
                                                             << program->describeDesktop();
    // ...and Space presses the focused button: Tab from Yes reaches No, which discards the edit.
    program->pressKey("ctrl+n");
    question = program->waitForTitle("Unsaved changes", deadlineMs);
    ASSERT_NE(question, 0u) << program->describeDesktop();
    program->pressKey("Tab");
    program->pressKey("space");
    EXPECT_TRUE(program->waitForWindowTitle(main, applicationName + " - Untitled")) << program->getTitle(main);
    ASSERT_TRUE(program->waitForMainWindowAlone(deadlineMs)) << program->describeDesktop();

    // Ctrl+P shows the preset window.
    program->pressKey("ctrl+p");
    EXPECT_NE(program->waitForTitle("Presets", deadlineMs), 0u) << program->describeDesktop();
}

TEST_P(DialogCloseRealProgram, AfterTheWindowManagerClosesAReadErrorTheMainWindowAnswersTheKeysAtOnce)
{
    testsupport::TemporaryFolder folder;
    const auto damaged = folder.file("Damaged.snvrlib");
    ASSERT_TRUE(damaged.replaceWithText("not a library"));
    auto program = start({damaged.getFullPathName()});
    ASSERT_NE(main, 0u);
    movePointerOffTheWindows(*program);

    const auto error = dialog(*program, "Error");
    ASSERT_NE(error, 0u) << program->getOutput();
    ASSERT_NO_FATAL_FAILURE(closeAndSeeTheKeyboardBack(*program, error));

    program->pressKey("ctrl+p");
    EXPECT_NE(program->waitForTitle("Presets", deadlineMs), 0u) << program->describeDesktop();
}

INSTANTIATE_TEST_SUITE_P(Desktop, DialogCloseRealProgram, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(testsupport::desktopName(info.param)); });
