// Preset imports that cannot be done say why, and an import that waits for the preset folder's lock, which another
// program holds, keeps the windows running meanwhile, with a dialog whose Cancel gives up.
#include "app/ApplicationStartupProcess.h"
#include "app/CommandLineProcessor.h"
#include "app/DocumentOperations.h"
#include "app/PresetIndexLockWait.h"
#include "data/DataCenter.h"
#include "files/FileReader.h"
#include "files/PresetFileManager.h"
#include "settings/CJQZResource.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/app/PresetFileForTests.h"
#include "tests/files/FileSavingTestSupport.h"
#include "tests/ui/ModalDriver.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"

#include <chrono>
#include <functional>
#include <memory>

using commandtest::readErrorText;

namespace
{
juce::String text(const char* key) { return CJQZResource::getInstance()->getString(key); }

// A fresh preferences folder with the preset folder made (its manager exists), the lock wait the program connects
// once its start is over, and scripted dialogs (CommandTest).
class PresetImportWait : public commandtest::CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        wait.startIsOver();
        x47390_file::PresetFileManager::getInstance();
        ASSERT_TRUE(presetFolder().isDirectory());
    }

    static juce::File presetFolder() { return x47390_file::PresetFileManager::getPresetFolder(); }

    juce::File writePreset(const juce::String& dataID)
    {
        return testsupport::writePresetFile(file("bank" + juce::String(++written) + ".snvrpreset"), dataID, "Imported");
    }

    static int listedLibraries() { return x47390_data::DataCenter::getInstance()->getPresetLibrary().getNumPresetData(); }

    static juce::StringArray installedFiles()
    {
        juce::StringArray names;
        for (const auto& found : presetFolder().findChildFiles(juce::File::findFiles, false, "*.isnvrpreset"))
            names.add(found.getFileName());
        return names;
    }

    x47390_application::PresetIndexLockWait wait{-1};
    int written = 0;
};

// Plays the user in front of the real dialogs: answers the wait's dialog once as asked, and the error alert with
// OK, keeping its text.
class User : private juce::Timer
{
public:
    explicit User(std::function<void(juce::Component& dialog)> answerWait) : answer(std::move(answerWait))
    {
        startTimer(20);
    }
    ~User() override { stopTimer(); }

    bool sawTheWaitDialog() const { return waitAnswered; }
    juce::String errorMessage() const { return error; }

private:
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        auto* alert = modal != nullptr ? uitest::ModalDriver::find<AlertDialogComponent>(*modal) : nullptr;
        if (alert == nullptr || !modal->isShowing())
            return;
        if (modal->getName() == text("PresetFolderLockDialogTitle") && !waitAnswered)
        {
            EXPECT_EQ(alert->getMessageDisplay().getText(), text("PresetFolderLockDialogMessage"));
            waitAnswered = true;
            answer(*modal);
        }
        else if (modal->getName() == text("CommonErrorDialogTitle") && !errorAnswered)
        {
            errorAnswered = true;
            error = alert->getMessageDisplay().getText();
            uitest::ModalDriver::findButton(*modal, text("CommonOK"))->triggerClick();
        }
    }

    std::function<void(juce::Component&)> answer;
    bool waitAnswered = false, errorAnswered = false;
    juce::String error;
};
} // namespace

// What the user is told of each import that cannot be done, whether it was asked for in the program (the import
// command, a dropped file) or handed over by another start: the import's own text, then the cause where the
// user can do something about it. Nothing is installed.
TEST_F(PresetImportWait, ImportsThatCannotBeDoneNameTheirCause)
{
    struct Case
    {
        const char* name;
        std::function<juce::File()> prepare; // the file to import, with the cause laid in place
        const char* causeKey;                // empty: no cause beyond the import's text
    };
    std::unique_ptr<ziptest::ImmutableFile> unwritable;
    std::unique_ptr<testsupport::LockHeldElsewhere> holder;
    const Case cases[] = {
        {"a read-only preset folder",
         [&]
         {
             unwritable = std::make_unique<ziptest::ImmutableFile>(presetFolder());
             EXPECT_TRUE(unwritable->isImmutable());
             return writePreset("Bank");
         },
         "ReadErrorPresetFolderNotWritable"},
        {"a DataID too long for a file name",
         [&] { return writePreset(juce::String::repeatedString("Long", 70)); },
         "ReadErrorPresetDataIDTooLong"},
        {"the lock held by another program",
         [&]
         {
             holder = std::make_unique<testsupport::LockHeldElsewhere>(presetFolder());
             EXPECT_TRUE(holder->isHeld());
             return writePreset("Bank");
         },
         "ReadErrorPresetFolderLocked"},
        {"a file that is no preset file",
         [&]
         {
             const auto notes = file("notes.snvrpreset");
             EXPECT_TRUE(notes.replaceWithText("no preset"));
             return notes;
         },
         ""},
    };
    const std::pair<const char*, std::function<void(const juce::File&)>> ways[] = {
        {"in the program", [](const juce::File& preset) { importPresetFileChecked(preset); }},
        {"handed over",
         [](const juce::File& preset)
         {
             x47390_application::ApplicationStartupProcess startup{[](int) { return true; }};
             x47390_application::CommandLineProcessor(startup).process(preset.getFullPathName().quoted());
         }},
    };
    for (const auto& [way, import] : ways)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.name) + ", " + way);
            dialogs.clear();
            const auto preset = c.prepare();
            import(preset);
            const bool waited = holder != nullptr;
            unwritable.reset();
            holder.reset();

            juce::String expected = readErrorText(file::ReadError::failedToImportPresetData);
            if (*c.causeKey != 0)
                expected << "\n" << text(c.causeKey);
            ASSERT_EQ(dialogs.size(), waited ? 2u : 1u);
            // The wait's own dialog, which the script cancelled, said what it waited for.
            if (waited)
            {
                EXPECT_EQ(dialogs[0].title, text("PresetFolderLockDialogTitle"));
                EXPECT_EQ(dialogs[0].message, text("PresetFolderLockDialogMessage"));
            }
            EXPECT_EQ(dialogs.back().title, text("CommonErrorDialogTitle"));
            EXPECT_EQ(dialogs.back().message, expected);
            EXPECT_EQ(listedLibraries(), 0);
            EXPECT_EQ(installedFiles(), juce::StringArray());
        }

    // Once the cause has gone, the same import is done, and says nothing.
    dialogs.clear();
    importPresetFileChecked(writePreset("Bank"));
    EXPECT_EQ(dialogs.size(), 0u) << alertMessages().joinIntoString("|");
    EXPECT_EQ(listedLibraries(), 1);
}

// While an import waits for the lock, the message loop turns (what was posted runs, the windows draw and answer)
// and the commands are disabled; a dialog says what it waits for after a second. What ends the wait decides:
// Cancel, after which nothing is installed and the error names the cause; or the lock, once the other program
// lets it go, before the dialog or while it shows, after which the import is done and nothing is said.
TEST_F(PresetImportWait, AnImportWaitingForTheLockKeepsTheWindowsRunningUntilCancelOrTheLock)
{
    enum class End
    {
        cancel,
        releaseBeforeTheDialog,
        releaseWhileTheDialogShows
    };
    const std::pair<End, const char*> ends[] = {
        {End::cancel, "Cancel"},
        {End::releaseBeforeTheDialog, "the lock let go before the dialog"},
        {End::releaseWhileTheDialogShows, "the lock let go while the dialog shows"},
    };
    // Real windows, which the user below answers.
    ui::setModalDialogScript({});
    int installedSoFar = 0;
    for (const auto& entry : ends)
    {
        const auto end = entry.first;
        const auto* name = entry.second;
        SCOPED_TRACE(name);
        testsupport::LockHeldElsewhere holder(presetFolder());
        ASSERT_TRUE(holder.isHeld());
        const auto preset = writePreset(name);

        bool importing = false;
        bool postedRanWhileWaiting = false, commandsDisabledMeanwhile = false;
        auto waited = std::chrono::steady_clock::duration::zero();
        const auto started = std::chrono::steady_clock::now();
        juce::MessageManager::callAsync(
            [&]
            {
                // While the import waits, before any dialog (the wait's, the error's) runs a loop of its own: the
                // wait's comes only after its time, which the user's answer below measures.
                postedRanWhileWaiting = importing && juce::Component::getCurrentlyModalComponent() == nullptr;
                commandsDisabledMeanwhile = ui::ModalDialogState::getInstance()->isModalDialogOpen();
                if (end == End::releaseBeforeTheDialog)
                    holder.release();
            });

        User user([&](juce::Component& dialog)
                  {
                      waited = std::chrono::steady_clock::now() - started;
                      if (end == End::cancel)
                          uitest::ModalDriver::findButton(dialog, text("CommonCancel"))->triggerClick();
                      else
                          holder.release();
                  });

        importing = true;
        importPresetFileChecked(preset);
        importing = false;

        EXPECT_TRUE(postedRanWhileWaiting);
        EXPECT_TRUE(commandsDisabledMeanwhile);
        EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
        EXPECT_EQ(user.sawTheWaitDialog(), end != End::releaseBeforeTheDialog);
        if (user.sawTheWaitDialog())
            EXPECT_GE(waited, x47390_application::PresetIndexLockWait::noticeAfter);
        if (end == End::cancel)
        {
            EXPECT_EQ(user.errorMessage(), readErrorText(file::ReadError::failedToImportPresetData) + "\n" +
                                        text("ReadErrorPresetFolderLocked"));
        }
        else
        {
            EXPECT_EQ(user.errorMessage(), "");
            ++installedSoFar;
        }
        EXPECT_EQ(listedLibraries(), installedSoFar);
        EXPECT_EQ(installedFiles().size(), installedSoFar) << installedFiles().joinIntoString(", ");
    }
}
