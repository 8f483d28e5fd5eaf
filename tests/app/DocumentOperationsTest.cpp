/*
 * Drives the document operations through the command fixture: replacing the whole library, saving
 * and Save As, and loading program, preset and user unit files into the current data. Each test
 * queues the dialog answers and chooser results before it runs a command, in the order the command
 * will ask for them. It then checks the recorded dialogs and choosers, the library in the data
 * centre, the current file, the edited mark and the undo history. These live in application-wide
 * singletons that carry over from one case to the next, so a case that loops resets them first.
 */
#include "app/DocumentOperations.h"
#include "app/FileCommands.h"
#include "data/ApplicationUndoManager.h"
#include "data/DataCenter.h"
#include "data/DataEditStatus.h"
#include "data/LastSavedFileStatus.h"
#include "data/PresetData.h"
#include "files/FileWriter.h"
#include "files/LibraryFileReader.h"
#include "files/PresetFileManager.h"
#include "files/PresetFileWriter.h"
#include "files/ProgramFileReader.h"
#include "files/ProgramFileWriter.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/files/FileSavingTestSupport.h"
#include "tests/files/OlderEditorTestFiles.h"
#include "tests/files/UserUnitTestFiles.h"
#include "ui/programs/LibraryFileDrop.h"

using commandtest::CommandTest;
using commandtest::readErrorText;
using commandtest::storedName;
using commandtest::writeErrorText;
using namespace x47390_menu;

namespace
{
// Reads the live library in the data centre, which is what the commands replace or edit.
juce::String nameOfProgram(int index)
{
    return x47390_data::DataCenter::getInstance()->getLibraryData().getProgramData(index).getName();
}

// Reads the file into a fresh library of its own, so the check sees what was written and not the
// document in memory. A failed read records a failure, and the name of the unread program is
// returned.
juce::String nameInFile(const juce::File& file, int index = 0)
{
    auto content = std::make_unique<x47390_data::LibraryData>();
    EXPECT_EQ(x47390_file::LibraryFileReader(content.get()).read(file), 0) << file.getFullPathName();
    return content->getProgramData(index).getName();
}

// The newest step's description tells which operation made the last change to the history.
juce::String undoDescription() { return application::ApplicationUndoManager::getInstance()->getUndoDescription(); }

// Adds to the command fixture a full reset, so every run in a loop starts alike, and the helpers
// for files the operations expect.
class DocumentTest : public CommandTest
{
protected:
    // Back to an unedited initial library without file, history, answers or records.
    void resetDocument()
    {
        // The library, edited mark, current file and history are all singletons. Without this
        // reset a run would inherit the previous run's document.
        library().initialise();
        application::DataEditStatus::getInstance()->setEdited(false);
        application::LastSavedFileStatus::getInstance()->setFile(juce::File());
        application::ApplicationUndoManager::getInstance()->clearUndoHistory();
        // Leftover queued answers would be taken by the next run's dialogs or choosers. Leftover
        // records would be checked as if this run had made them.
        chooserAnswers.clear();
        dialogAnswers.clear();
        choosers.clear();
        dialogs.clear();
        // Exit counts as gone ahead only if this run made exactly one quit request.
        quitRequests = 0;
    }

    juce::File presetFolder() const
    {
        // Initialise counts as gone ahead only if this folder is gone, so every run creates it
        // first.
        return x47390_preferences::PreferencesData::getPreferencesFolder().getChildFile("Preset Data");
    }

    juce::File writeOlderEditorFile(const juce::String& name) const
    {
        // The bytes come straight from the older editor's test builder and are written unchanged,
        // so the import reads them as that editor wrote them.
        const auto bytes = olderEditorTest::OlderEditorFileWriter().build();
        const auto target = file(name);
        juce::FileOutputStream out(target);
        out.write(bytes.getData(), bytes.getSize());
        return target;
    }
};

// Everything that replaces the whole library.
struct Replacement
{
    // Names the operation in failure messages.
    const char* name;
    // Starts the operation; queues the answer of its own chooser first when it has one.
    std::function<void()> run;
    // Whether it went ahead.
    std::function<bool()> wentAhead;
};
} // namespace

// The discard question before every operation that replaces an edited library: Yes saves first and a failed
// or cancelled save stops the operation, No goes ahead, Cancel (or closing the question) stops.
TEST_F(DocumentTest, DiscardQuestionMatrix)
{
    const auto opened = writeLibraryFile("opened.snvrlib", "Opened");
    const auto older = writeOlderEditorFile("older.snvre_all");
    // Each entry queues its own answers after the matrix has queued the discard answer and any
    // save chooser result. The discard question therefore takes the first dialog answer and a save
    // chooser takes the first chooser result. Initialise's own question takes the answer queued
    // here, after the discard answer.
    const Replacement replacements[] = {
        {"New", [] { performFileCommand(cmdNew); },
         [] { return nameOfProgram(0) == storedName("Init Program"); }},
        {"Open", [&] { chooserAnswers.push_back({opened}); performFileCommand(cmdOpen); },
         [] { return nameOfProgram(0) == storedName("Opened"); }},
        {"drop", [&] { ui::handleLibraryFileDrop({opened.getFullPathName()}); },
         [] { return nameOfProgram(0) == storedName("Opened"); }},
        {"command line", [&] { openLibraryFileChecked(opened); },
         [] { return nameOfProgram(0) == storedName("Opened"); }},
        {"older editor import",
         [&] { chooserAnswers.push_back({older}); performFileCommand(cmdImportVoicingEditorFile); },
         [] { return nameOfProgram(0) == storedName("Old 000"); }},
        {"Exit", [] { performFileCommand(cmdExit); }, [this] { return quitRequests == 1; }},
        {"Initialise", [this] { answerDialog(1); performFileCommand(cmdInitialise); }, // then its own question
         [this] { return quitRequests == 1 && !presetFolder().exists(); }},
    };

    // How a Yes answer's save is set up, and so how it ends.
    enum class Save
    {
        none,
        toItsFile,
        itsFileFails,
        chooserCancelled,
        chosen
    };
    struct Answer
    {
        const char* name;
        // The dialog result the question gets: 0 for Cancel, 1 for Yes, 2 for No, as the table
        // below uses them.
        int result;
        Save save;
        bool goesAhead;
    };
    // Yes goes ahead only when its save succeeds. A save that fails, or whose chooser is
    // cancelled, stops the operation as Cancel does.
    const Answer answers[] = {
        {"Cancel", 0, Save::none, false},
        {"No", 2, Save::none, true},
        {"Yes, saved to its file", 1, Save::toItsFile, true},
        {"Yes, its file cannot be written", 1, Save::itsFileFails, false},
        {"Yes, save chooser cancelled", 1, Save::chooserCancelled, false},
        {"Yes, saved to a chosen file", 1, Save::chosen, true},
    };

    for (const auto& replacement : replacements)
    {
        const auto where = juce::String(replacement.name);

        // Unedited: no discard question.
        resetDocument();
        ASSERT_TRUE(presetFolder().createDirectory());
        // With no edit there is nothing to discard, so no recorded dialog may carry the discard
        // title.
        replacement.run();
        for (const auto& dialog : dialogs)
            EXPECT_NE(dialog.title, CJQZResource::getInstance()->getString("FileDiscardCheckTitle")) << where;
        EXPECT_TRUE(replacement.wentAhead()) << where;

        for (const auto& answer : answers)
        {
            const auto context = where + ", " + answer.name;
            resetDocument();
            ASSERT_TRUE(presetFolder().createDirectory());
            // Both files are deleted so that a save from an earlier run cannot satisfy this run's
            // file check.
            const auto itsFile = file("its.snvrlib");
            itsFile.deleteFile();
            const auto chosenFile = file("chosen.snvrlib");
            chosenFile.deleteFile();
            // With a current file, Yes saves to it without a chooser.
            if (answer.save == Save::toItsFile)
                application::LastSavedFileStatus::getInstance()->setFile(itsFile);
            // A file in a folder that does not exist cannot be opened for writing, so the save
            // fails with the open error checked below.
            if (answer.save == Save::itsFileFails)
                application::LastSavedFileStatus::getInstance()->setFile(file("no such folder/its.snvrlib"));
            // Marks the library edited, so every run asks the discard question.
            editLibrary("Unsaved");

            answerDialog(answer.result);
            // With no current file, Yes opens the save chooser, and here the chooser is cancelled.
            if (answer.save == Save::chooserCancelled)
                cancelChooser();
            // The chosen ".txt" name is saved as "chosen.snvrlib", the file checked below.
            if (answer.save == Save::chosen)
                choose(file("chosen.txt"));
            replacement.run();

            // The discard question is the first dialog of the run. Any error or Initialise
            // question comes after it.
            ASSERT_FALSE(dialogs.empty()) << context;
            EXPECT_EQ(dialogs[0].title, CJQZResource::getInstance()->getString("FileDiscardCheckTitle")) << context;
            EXPECT_EQ(dialogs[0].message, CJQZResource::getInstance()->getString("FileDiscardCheckMessage"))
                << context;
            EXPECT_EQ(replacement.wentAhead(), answer.goesAhead) << context;
            if (!answer.goesAhead)
            {
                // A stopped operation leaves the edited library in place.
                EXPECT_EQ(nameOfProgram(0), storedName("Unsaved")) << context;
            }
            if (answer.save == Save::toItsFile)
            {
                EXPECT_EQ(nameInFile(itsFile), storedName("Unsaved")) << context;
            }
            if (answer.save == Save::chosen)
            {
                EXPECT_EQ(nameInFile(chosenFile), storedName("Unsaved")) << context;
            }
            if (answer.save == Save::itsFileFails)
            {
                EXPECT_TRUE(alertMessages().contains(writeErrorText(file::WriteError::openFile))) << context;
            }
        }
    }
}

TEST_F(DocumentTest, OpenSaveAndNewSetTheFileTheEditedFlagAndTheHistory)
{
    const auto source = writeLibraryFile("source.snvrlib", "Source");
    editLibrary();
    ASSERT_TRUE(canUndo());

    // Answer 2 is No: the edit is dropped and the open goes ahead.
    answerDialog(2); // discard the edit
    choose(source);
    performFileCommand(cmdOpen);
    EXPECT_EQ(nameOfProgram(0), storedName("Source"));
    EXPECT_EQ(currentFile(), source);
    EXPECT_FALSE(isEdited());
    EXPECT_FALSE(canUndo()) << "opening clears the history";
    ASSERT_EQ(choosers.size(), 1u);
    // The open chooser is shown with its modal state set.
    EXPECT_TRUE(choosers[0].modalStateSet);

    // Save writes the current file and keeps the history.
    editLibrary("Changed");
    // The file's identifier changes when the save writes a new file in place of the old one, and
    // it stays the same when the old file is rewritten in place.
    const auto inodeBefore = source.getFileIdentifier();
    performFileCommand(cmdSave);
    EXPECT_EQ(choosers.size(), 1u) << "a library with a file is saved without a chooser";
    EXPECT_EQ(nameInFile(source), storedName("Changed"));
    EXPECT_NE(source.getFileIdentifier(), inodeBefore) << "the file was replaced by a new one";
    EXPECT_FALSE(isEdited());
    EXPECT_TRUE(canUndo());
    EXPECT_EQ(currentFile(), source);

    // Save As moves the document to the new file.
    choose(file("copy"));
    // The chosen name "copy" gets the library extension, and the document then refers to the new
    // file.
    performFileCommand(cmdSaveAs);
    EXPECT_EQ(currentFile(), file("copy.snvrlib"));
    EXPECT_EQ(nameInFile(file("copy.snvrlib")), storedName("Changed"));

    // Cleared so that the empty check below is about New alone.
    dialogs.clear();
    performFileCommand(cmdNew);
    EXPECT_EQ(nameOfProgram(0), storedName("Init Program"));
    EXPECT_EQ(currentFile(), juce::File());
    EXPECT_FALSE(isEdited());
    EXPECT_FALSE(canUndo());
    EXPECT_TRUE(dialogs.empty()) << "nothing to discard after saving";

    // The statuses tell their listeners (the window title).
    struct TitleWatch : application::DataEditStatusListener, application::LastSavedFileStatusListener
    {
        // The starting values are the opposite of the expected ones, so the checks pass only if
        // both listeners were called.
        bool edited = true;
        juce::File file{"/unset"};
        void dataEditStatusChanged(const bool& e) override { edited = e; }
        void lastSavedFileChanged(const juce::File& f) override { file = f; }
    } watch;
    application::DataEditStatus::getInstance()->addListener(&watch);
    application::LastSavedFileStatus::getInstance()->addListener(&watch);
    editLibrary();
    choose(source);
    answerDialog(2);
    performFileCommand(cmdOpen);
    // Runs any pending messages, so listener calls that go through the message loop have arrived
    // before the checks.
    testsupport::drainMessageLoop();
    EXPECT_EQ(watch.file, source);
    EXPECT_FALSE(watch.edited);
    application::DataEditStatus::getInstance()->removeListener(&watch);
    application::LastSavedFileStatus::getInstance()->removeListener(&watch);
}

// The edited mark means "differs from the last saved or opened state": undo and redo away from the save point
// set it, coming back clears it, and the window title and the quit question follow it.
TEST_F(DocumentTest, TheEditedMarkFollowsTheSavePointThroughUndoAndRedo)
{
    struct TitleWatch : application::DataEditStatusListener
    {
        bool edited = false;
        void dataEditStatusChanged(const bool& e) override { edited = e; }
    } title;
    application::DataEditStatus::getInstance()->addListener(&title);
    // Checks that the listener agrees with the edited flag, so the title would follow the mark,
    // and returns the flag.
    const auto edited = [&title]
    {
        testsupport::drainMessageLoop();
        EXPECT_EQ(title.edited, isEdited());
        return isEdited();
    };
    auto* undoManager = application::ApplicationUndoManager::getInstance();

    const auto source = writeLibraryFile("source.snvrlib", "Source");
    ASSERT_EQ(openLibraryFile(source), 0);
    editLibrary("One");
    EXPECT_TRUE(edited());
    // Undo back to the opened state clears the mark, and redo away from it sets it again.
    ASSERT_TRUE(undoManager->undo());
    EXPECT_FALSE(edited()) << "back at the opened state";
    ASSERT_TRUE(undoManager->redo());
    EXPECT_TRUE(edited());

    editLibrary("Two");
    performFileCommand(cmdSave);
    EXPECT_FALSE(edited());
    // After saving at "Two", undo goes back to "One", which differs from the saved file.
    ASSERT_TRUE(undoManager->undo());
    EXPECT_TRUE(edited()) << "the table differs from the file";

    // The quit question is asked (and cancelled) away from the save point, not at it.
    dialogs.clear();
    // No answer is queued, so the quit question asked away from the save point does not lead to a
    // quit.
    performFileCommand(cmdExit);
    EXPECT_EQ(quitRequests, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, CJQZResource::getInstance()->getString("FileDiscardCheckTitle"));
    ASSERT_TRUE(undoManager->redo());
    EXPECT_FALSE(edited());
    dialogs.clear();
    performFileCommand(cmdExit);
    EXPECT_EQ(quitRequests, 1);
    EXPECT_TRUE(dialogs.empty());

    // Two undos reach the opened state, which is not the saved one; a new edit there gives the save point up.
    ASSERT_TRUE(undoManager->undo());
    ASSERT_TRUE(undoManager->undo());
    EXPECT_TRUE(edited());
    // This edit drops the redo steps back to "Two", so the save point can no longer be reached and
    // the mark stays on.
    editLibrary("Three");
    ASSERT_TRUE(undoManager->undo());
    EXPECT_TRUE(edited());
    EXPECT_EQ(nameOfProgram(0), storedName("Source"));
    ASSERT_TRUE(undoManager->redo());
    EXPECT_EQ(nameOfProgram(0), storedName("Three"));
    EXPECT_TRUE(edited());

    application::DataEditStatus::getInstance()->removeListener(&title);
}

TEST_F(DocumentTest, ACancelledOpenChangesNothing)
{
    editLibrary();
    answerDialog(2);
    cancelChooser();
    performFileCommand(cmdOpen);
    EXPECT_EQ(nameOfProgram(0), storedName("Edited")) << "No only lets the open go ahead; the chooser was cancelled";
    EXPECT_TRUE(isEdited());
    EXPECT_TRUE(canUndo());
}

// A damaged file shows its read error and leaves the library, its file, the edited flag and the history alone.
TEST_F(DocumentTest, ADamagedLibraryChangesNothing)
{
    // The three damaged cases are half of a good file, plain text, and a file that does not exist.
    const auto good = writeLibraryFile("good.snvrlib", "Good");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(good.loadFileAsData(bytes));
    const auto truncated = file("truncated.snvrlib");
    ASSERT_TRUE(truncated.replaceWithData(bytes.getData(), bytes.getSize() / 2));
    const auto garbage = file("garbage.snvrlib");
    ASSERT_TRUE(garbage.replaceWithText("this is no library"));

    application::LastSavedFileStatus::getInstance()->setFile(good);
    editLibrary("Kept");
    for (const auto& damaged : {truncated, garbage, file("missing.snvrlib")})
    {
        dialogs.clear();
        auto probe = std::make_unique<x47390_data::LibraryData>();
        // Reading the file directly gives the code whose error text the open must show.
        const int code = x47390_file::LibraryFileReader(probe.get()).read(damaged);
        ASSERT_NE(code, 0) << damaged.getFileName();

        answerDialog(2); // discard the edit
        choose(damaged);
        performFileCommand(cmdOpen);
        // The discard question comes first and the error second.
        ASSERT_EQ(dialogs.size(), 2u) << damaged.getFileName();
        EXPECT_EQ(dialogs[1].title, CJQZResource::getInstance()->getString("CommonErrorDialogTitle"));
        EXPECT_EQ(dialogs[1].message, readErrorText(code)) << damaged.getFileName();
        EXPECT_EQ(nameOfProgram(0), storedName("Kept"));
        EXPECT_EQ(currentFile(), good);
        EXPECT_TRUE(isEdited());
        // The history still ends with the step from editing the library, so the failed open added
        // nothing and cleared nothing.
        EXPECT_EQ(undoDescription(), "PasteProgramName");
    }
}

// A failed save says so with the write error and keeps the old file, the edited flag and the document's file.
TEST_F(DocumentTest, FailedSavesKeepTheOldFile)
{
    const auto folder = file("locked");
    ASSERT_TRUE(folder.createDirectory());
    const auto target = folder.getChildFile("library.snvrlib");
    editLibrary("Old");
    choose(target);
    // Save As creates the file the locked save below must replace.
    ASSERT_TRUE(saveLibraryAs());
    editLibrary("New");
    {
        // A locked folder lets the save neither replace nor delete the file in it. The test is
        // skipped where the file system cannot lock one.
        ziptest::ImmutableFile locked(folder);
        if (!locked.isImmutable())
            GTEST_SKIP() << "the file system cannot lock a folder";
        EXPECT_FALSE(saveLibrary());
        ASSERT_EQ(alertMessages().size(), 1);
        // The failure is reported with the delete error.
        EXPECT_EQ(alertMessages()[0], writeErrorText(file::WriteError::deleteFile));
    }
    EXPECT_EQ(nameInFile(target), storedName("Old"));
    EXPECT_TRUE(isEdited());
    EXPECT_EQ(currentFile(), target);
    // The folder holds only the old file, so the failed save left nothing else behind.
    EXPECT_EQ(ziptest::folderListing(folder), juce::StringArray{"library.snvrlib"});
}

// The chosen name gets the library extension; the overwrite question is about the file really written, and
// declining it goes back to the chooser.
TEST_F(DocumentTest, SaveAsAsksAboutTheFileItWillWrite)
{
    const auto existing = writeLibraryFile("song.snvrlib", "Existing");
    const auto typed = file("song.txt");
    ASSERT_TRUE(typed.replaceWithText("not a library"));
    editLibrary("Mine");

    // "song.txt" is written as "song.snvrlib", so the overwrite question names that file's path
    // and not the typed one.
    choose(typed);
    // Declining reopens the chooser, and here that second chooser is cancelled, so the save fails.
    answerDialog(0); // do not replace
    cancelChooser();
    EXPECT_FALSE(saveLibraryAs());
    ASSERT_EQ(choosers.size(), 2u) << "declining went back to the chooser";
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].message.contains(existing.getFullPathName())) << dialogs[0].message;
    EXPECT_EQ(dialogs[0].title, CJQZResource::getInstance()->getString("FileOverwriteCheckTitle"));
    EXPECT_TRUE(dialogs[0].modalStateSet);
    EXPECT_EQ(nameInFile(existing), storedName("Existing"));

    choose(typed);
    answerDialog(1); // replace
    EXPECT_TRUE(saveLibraryAs());
    EXPECT_EQ(nameInFile(existing), storedName("Mine"));
    // The typed ".txt" file is never touched: only the file with the library extension is written.
    EXPECT_EQ(typed.loadFileAsString(), "not a library");
    EXPECT_EQ(currentFile(), existing);

    // Only the name that is written counts: an existing "fresh.txt" asks nothing when "fresh.snvrlib" is new.
    ASSERT_TRUE(file("fresh.txt").replaceWithText("x"));
    dialogs.clear();
    choose(file("fresh.txt"));
    EXPECT_TRUE(saveLibraryAs());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(nameInFile(file("fresh.snvrlib")), storedName("Mine"));

    // The request of the last chooser shown carries the library title, the library pattern and the
    // overwrite warning.
    const auto& request = choosers.back().request;
    EXPECT_EQ(request.mode, ui::FileChooserRequest::Mode::save);
    EXPECT_EQ(request.title, CJQZResource::getInstance()->getString("FileSaveLibraryTitle"));
    EXPECT_EQ(ui::makeFilePattern(request.extensions), "*.snvrlib");
    EXPECT_TRUE(request.warnBeforeOverwriting);
}

TEST_F(DocumentTest, ProgramFilesLoadOnlyIntoOneSelectedProgram)
{
    x47390_data::ProgramData program;
    program.setName("Loaded");
    program.updateHash();
    const auto programFile = file("one.snvrprog");
    ASSERT_EQ(x47390_file::ProgramFileWriter(&program).write(programFile), 0);

    // With two programs selected, the selected index is the first one, 3, and a program file loads
    // into none of them.
    selectPrograms({3, 5});
    EXPECT_EQ(getSelectedProgramIndex(), 3);
    loadProgramFileIntoSelection(programFile);
    EXPECT_EQ(nameOfProgram(3), storedName("Init Program"));
    EXPECT_FALSE(isEdited());

    // An empty selection gives -1.
    selectPrograms({});
    EXPECT_EQ(getSelectedProgramIndex(), -1);

    selectPrograms({7});
    // One selected program takes the file's program, and the load is one undoable step.
    loadProgramFileIntoSelection(programFile);
    EXPECT_EQ(nameOfProgram(7), storedName("Loaded"));
    EXPECT_EQ(undoDescription(), "LoadProgram");
    EXPECT_TRUE(isEdited());

    // A file that does not exist reports the same error text that reading it directly gives.
    loadProgramFileIntoSelection(file("garbage.snvrprog"));
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_EQ(alertMessages()[0], readErrorText(x47390_file::ProgramFileReader(&program).read(file("garbage.snvrprog"))));
}

TEST_F(DocumentTest, PresetFilesAreImportedIntoThePresetLibraries)
{
    auto preset = std::make_unique<x47390_data::PresetData>();
    preset->information.dataID = "TestPreset";
    preset->information.name = "Test Preset";
    preset->programs[2].setName("Preset Two");
    const auto presetFile = file("test.snvrpreset");
    ASSERT_EQ(x47390_file::PresetFileWriter(preset.get()).write(presetFile), 0);

    importPresetFileChecked(presetFile);
    EXPECT_TRUE(dialogs.empty());
    auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    ASSERT_EQ(presets.getNumPresetData(), 1);
    EXPECT_EQ(presets.getPresetData(0).information.name, "Test Preset");
    EXPECT_EQ(presets.getPresetData(0).getProgramData(2).getName(), storedName("Preset Two"));

    const auto broken = file("broken.snvrpreset");
    ASSERT_TRUE(broken.replaceWithText("no preset"));
    // A file that is not a preset reports read error 31 and adds nothing to the preset libraries.
    importPresetFileChecked(broken);
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_EQ(alertMessages()[0], readErrorText(31));
    EXPECT_EQ(presets.getNumPresetData(), 1);
}

// Units go only into a list of their kind; with no expected kind the unit's own kind decides.
TEST_F(DocumentTest, UserUnitFilesLoadIntoSlotsOfTheirKind)
{
    const auto osc = file("wave.snvrunit");
    ASSERT_TRUE(unittest::writeUnitFile(osc, "osc"));
    const auto delay = file("echo.snvrunit");
    ASSERT_TRUE(unittest::writeUnitFile(delay, "delfx"));
    const auto global = file("global.snvrunit");
    ASSERT_TRUE(unittest::writeUnitFile(global, "global"));
    auto& units = x47390_data::DataCenter::getInstance()->getUserData();

    // The oscillator unit loads into slot 3 of the oscillator list with no dialog, and it is one
    // undoable step.
    loadUserUnitFile(osc, 3, 4);
    EXPECT_TRUE(dialogs.empty()) << alertMessages().joinIntoString("|");
    EXPECT_FALSE(units.getUserOscData(3).payload.isEmpty());
    EXPECT_EQ(units.getUserOscData(3).slot, -1);
    EXPECT_EQ(units.getUserOscData(3).state, 2);
    EXPECT_EQ(undoDescription(), "LoadUserOscData");

    // The same oscillator file, asked for with another kind, reports read error 41. Slot 1 of the
    // delay list is checked and stays empty.
    loadUserUnitFile(osc, 1, 2);
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_EQ(alertMessages()[0], readErrorText(41));
    EXPECT_TRUE(units.getUserDelFXData(1).payload.isEmpty());

    // With any kind allowed, the delay unit goes into the delay list because of its own kind.
    loadUserUnitFile(delay, 5, anyModuleType);
    EXPECT_FALSE(units.getUserDelFXData(5).payload.isEmpty());
    EXPECT_EQ(undoDescription(), "LoadUserDelFXData");

    // A global unit fits no list even when any kind is allowed, and it reports read error 40.
    loadUserUnitFile(global, 0, anyModuleType);
    ASSERT_EQ(alertMessages().size(), 2);
    EXPECT_EQ(alertMessages()[1], readErrorText(40));

    // A file that does not exist reports some read error, whose text differs from the text for
    // code 0.
    loadUserUnitFile(file("missing.snvrunit"), 0, 4);
    ASSERT_EQ(alertMessages().size(), 3);
    EXPECT_NE(alertMessages()[2], readErrorText(0));
}
