// The file choosers of the real program, on a bare X server and under a window manager: a framed dialog of the
// main window, centred on it and starting beside the library, closed by one Escape, saving a typed name or path
// with one Return.
#include "data/LibraryData.h"
#include "files/LibraryFileWriter.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::RealProgram;

namespace
{
const juce::String applicationName("sonavire Sound Librarian");

std::vector<unsigned long> windowProperty(const RealProgram& program, unsigned long window, const char* name)
{
    return testsupport::readWindowProperty(program.getDisplayName(), window, name);
}

class FileChooserRealProgram : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // No search and no receive at start: nothing but the choosers happens. The main window is off the
        // screen's centre, where a chooser centred on the screen would be.
        ASSERT_TRUE(RealProgram::writePreferences(files.file("config"),
                                                  {{"MidiPortAutoScan", "0"},
                                                   {"AutoReceive", "0"},
                                                   {"MainWindowPositionX", "20"},
                                                   {"MainWindowPositionY", "40"}}));
        ASSERT_TRUE(libraryFolder.createDirectory() && elsewhere.createDirectory());
        auto library = std::make_unique<x47390_data::LibraryData>();
        ASSERT_EQ(x47390_file::LibraryFileWriter(library.get()).write(libraryFolder.getChildFile("First.snvrlib")), 0);
    }

    juce::String shotName(const juce::String& name) const
    {
        return "chooser/" + juce::String(testsupport::desktopName(GetParam())) + "-" + name;
    }

    // A chooser opened by the key combination in the main window, given the keyboard as a window manager would.
    unsigned long openChooser(RealProgram& program, const juce::String& keys, const juce::String& title)
    {
        program.pressKeyIn(window, keys);
        const auto chooser = program.waitForTitle(title);
        if (chooser != 0)
            program.focusWindow(chooser);
        return chooser;
    }

    testsupport::TemporaryFolder files;
    const juce::File libraryFolder = files.file("library"), elsewhere = files.file("elsewhere");
    unsigned long window = 0;
};
} // namespace

TEST_P(FileChooserRealProgram, AFramedDialogOfTheMainWindowThatAnswersOneEscapeAndOneReturn)
{
    RealProgram::Options options;
    options.configHome = files.file("config");
    options.windowManager = GetParam();
    options.arguments = {libraryFolder.getChildFile("First.snvrlib").getFullPathName()};
    RealProgram program(options);
    window = program.waitForMainWindow();
    ASSERT_NE(window, 0u) << program.getOutput();
    ASSERT_TRUE(program.waitForWindowTitle(window, applicationName + " - First.snvrlib")) << program.getTitle(window);

    // Ctrl+O: a dialog of the main window, with a title bar where a window manager draws one, centred on the
    // main window.
    auto chooser = openChooser(program, "ctrl+o", "Open a library");
    ASSERT_NE(chooser, 0u) << program.getOutput();
    EXPECT_EQ(windowProperty(program, chooser, "WM_TRANSIENT_FOR"), std::vector<unsigned long>{window});
    EXPECT_EQ(windowProperty(program, chooser, "_NET_WM_WINDOW_TYPE"),
              std::vector<unsigned long>{testsupport::internAtom(program.getDisplayName(), "_NET_WM_WINDOW_TYPE_DIALOG")});
    const auto motif = windowProperty(program, chooser, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[2] & 10, 10u) << "a border and a title asked for";
    EXPECT_EQ(motif[1] & 2, 2u) << "resizable by the window manager";
    const auto bounds = program.getWindowBounds(chooser);
    if (program.hasWindowManager())
        EXPECT_GE(bounds.getY() - program.getFrameBounds(chooser).getY(), 10) << "a title bar above the chooser";
    // A window manager may move it down by its frame's title bar.
    EXPECT_LE(bounds.getCentre().getDistanceFrom(program.getWindowBounds(window).getCentre()), 60)
        << program.describeDesktop();
    // Drawn on the program's dark panel, its frame around it: the whole screen is kept to look at.
    EXPECT_TRUE(program.waitWhileMoving(chooser, {bounds.getWidth() - 30, 4}, [&] {
        return program.screenshot(chooser).getPixelAt(4, bounds.getHeight() / 2) == juce::Colour(0xff333333);
    }));
    program.keepScreenshot(0, shotName("open-over-main-window"));

    // One Escape cancels it, from the name field that has the keyboard when it opens.
    program.pressKey("Escape");
    ASSERT_TRUE(program.waitForMainWindowAlone()) << program.describeDesktop();

    // And from the control that Tab goes on to.
    chooser = openChooser(program, "ctrl+o", "Open a library");
    ASSERT_NE(chooser, 0u) << program.getOutput();
    program.pressKey("Tab");
    program.pressKey("Escape");
    ASSERT_TRUE(program.waitForMainWindowAlone()) << program.describeDesktop();

    // The close button of its frame cancels too.
    chooser = openChooser(program, "ctrl+o", "Open a library");
    ASSERT_NE(chooser, 0u) << program.getOutput();
    program.closeWindow(chooser);
    ASSERT_TRUE(program.waitForMainWindowAlone()) << program.describeDesktop();

    // Save As starts beside the library: a name alone, and one Return, saves it there.
    chooser = openChooser(program, "ctrl+shift+s", "Save the library");
    ASSERT_NE(chooser, 0u) << program.getOutput();
    program.typeText("Second");
    program.keepScreenshot(chooser, shotName("save-typed-name"));
    program.pressKey("Return");
    ASSERT_TRUE(program.waitForWindowTitle(window, applicationName + " - Second.snvrlib")) << program.getTitle(window);
    EXPECT_TRUE(libraryFolder.getChildFile("Second.snvrlib").existsAsFile());

    // A full path to another folder, and one Return, saves it there.
    chooser = openChooser(program, "ctrl+shift+s", "Save the library");
    ASSERT_NE(chooser, 0u) << program.getOutput();
    program.typeText(elsewhere.getChildFile("Third").getFullPathName());
    program.pressKey("Return");
    ASSERT_TRUE(program.waitForWindowTitle(window, applicationName + " - Third.snvrlib")) << program.getTitle(window);
    EXPECT_TRUE(elsewhere.getChildFile("Third.snvrlib").existsAsFile());

    EXPECT_EQ(program.closeAndWaitForExit(window), 0) << program.getOutput();
}

INSTANTIATE_TEST_SUITE_P(Desktops, FileChooserRealProgram, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(testsupport::desktopName(info.param)); });
