// The running program and a preset file handed over while another program holds the preset folder's lock (one on
// another computer that shares the folder).
#include "tests/app/PresetFileForTests.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using testsupport::RealProgram;

// The import waits with the windows running: the main window answers, and after a second a dialog says what the
// import waits for. Its Cancel gives up (an error follows and nothing is installed), the lock let go lets the
// import finish, and a signal ends the wait and the program in order.
TEST(PresetLockWaitRealProgram, AHandedOverImportWaitsWithTheWindowsRunningUntilCancelTheLockOrASignal)
{
    testsupport::TemporaryFolder files;
    const auto config = files.file("config");
    ASSERT_TRUE(RealProgram::writePreferences(config, {{"AutoReceive", "0"}}));
    const auto writePreset = [&](const juce::String& dataID)
    { return testsupport::writePresetFile(files.file(dataID + ".snvrpreset"), dataID, dataID); };

    RealProgram::Options firstOptions;
    firstOptions.configHome = config;
    RealProgram first(firstOptions);
    const auto window = first.waitForMainWindow();
    ASSERT_NE(window, 0u) << first.getOutput();
    ASSERT_TRUE(first.waitUntilAtRest());
    const auto presets = first.getPreferencesFolder().getChildFile("Preset Data");
    const auto index = presets.getChildFile("PresetFileInformation.xml");
    testsupport::LockHeldElsewhere holder(presets);
    ASSERT_TRUE(holder.isHeld());

    const juce::String waitTitle = "Waiting for the Preset Folder";
    // Hands the preset over while the lock is held, and returns the wait's dialog once it shows.
    const auto handOverAndWait = [&](const juce::String& dataID) -> unsigned long
    {
        // The program lets the lock go once its last import has ended.
        EXPECT_TRUE(RealProgram::waitUntil([&] { return holder.take(); }));
        RealProgram::Options options;
        options.arguments = {writePreset(dataID).getFullPathName()};
        options.configHome = config;
        options.shareDisplayWith = &first;
        RealProgram second(options);
        EXPECT_EQ(second.waitForExit(), 0) << second.getOutput();
        const auto dialog = first.waitForTitle(waitTitle);
        // Meanwhile the main window answers.
        EXPECT_TRUE(first.waitUntilHandled(window));
        return dialog;
    };

    {
        SCOPED_TRACE("Cancel");
        const auto dialog = handOverAndWait("CANCELLED");
        ASSERT_NE(dialog, 0u) << first.describeDesktop() << first.getOutput();
        ASSERT_TRUE(first.focusWindow(dialog));
        first.pressKey("Escape");
        const auto error = first.waitForTitle("Error");
        ASSERT_NE(error, 0u) << first.describeDesktop();
        ASSERT_TRUE(first.focusWindow(error));
        first.pressKey("Return");
        EXPECT_TRUE(first.waitForMainWindowAlone()) << first.describeDesktop();
        EXPECT_FALSE(presets.getChildFile("CANCELLED.isnvrpreset").exists());
        EXPECT_FALSE(index.loadFileAsString().contains("CANCELLED"));
    }
    {
        SCOPED_TRACE("the lock let go");
        const auto dialog = handOverAndWait("RELEASED");
        ASSERT_NE(dialog, 0u) << first.describeDesktop() << first.getOutput();
        holder.release();
        EXPECT_TRUE(first.waitForMainWindowAlone()) << first.describeDesktop();
        EXPECT_TRUE(first.waitUntil([&] { return index.loadFileAsString().contains("RELEASED"); }));
        EXPECT_TRUE(presets.getChildFile("RELEASED.isnvrpreset").existsAsFile());
    }
    {
        SCOPED_TRACE("a signal");
        const auto dialog = handOverAndWait("SIGNALLED");
        ASSERT_NE(dialog, 0u) << first.describeDesktop() << first.getOutput();
        first.sendSignal(SIGTERM);
        EXPECT_EQ(first.waitForExit(), 0) << first.getOutput();
        EXPECT_FALSE(presets.getChildFile("SIGNALLED.isnvrpreset").exists());
    }
}
