/*
 * Tests for the application's file, tuning, preset, preferences, exit and dialog commands, all run
 * through the CommandTest fixture. Before each command, a test queues what the fixture should
 * answer with choose, chooseSeveral, cancelChooser and answerDialog. The fixture records every
 * chooser and dialog the command opens in choosers and dialogs. Each test then checks the outcome
 * by reading written files back with the file readers, and by inspecting the library, the undo
 * description, alert messages, quit requests and the modal dialog flag.
 */
#include "app/ApplicationMenuCommands.h"
#include "app/DocumentOperations.h"
#include "app/FileCommands.h"
#include "app/WriteConfirmation.h"
#include "data/ApplicationUndoManager.h"
#include "data/DataCenter.h"
#include "data/DataChangeBroadcaster.h"
#include "data/LastSavedFileStatus.h"
#include "data/PresetData.h"
#include "data/TuningSelection.h"
#include "files/PresetFileManager.h"
#include "files/PresetFileReader.h"
#include "files/ProgramFileReader.h"
#include "files/TuneOctFileReader.h"
#include "files/TuneOctFileWriter.h"
#include "files/TuneScaleFileReader.h"
#include "files/TuneScaleFileWriter.h"
#include "files/VoicingEditorLibraryDataImporter.h"
#include "midi/MidiDeviceManager.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "settings/PreferencesDataChangeBroadcaster.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/files/OlderEditorTestFiles.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/dialogs/PreferencesEditComponent.h"
#include "ui/dialogs/PresetInformationEditComponent.h"
#include "ui/kit/DialogKeyboard.h"
#include "ui/kit/FontLibrary.h"
#include "ui/presets/PresetWindowManager.h"

#include <stdexcept>

#include <unistd.h>

using commandtest::CommandTest;
using commandtest::readErrorText;
using commandtest::storedName;
using namespace x47390_menu;
using Mode = ui::FileChooserRequest::Mode;

namespace
{
// Fetches the resource string for a key, so titles are compared with the resource text rather than
// with literal English.
juce::String text(const char* key) { return CJQZResource::getInstance()->getString(key); }

// The description of the newest undoable step; a load that registers an undo step shows up here
// under its name, such as "LoadProgram".
juce::String undoDescription() { return application::ApplicationUndoManager::getInstance()->getUndoDescription(); }

// Counts data change notifications for as long as it lives: it registers in its constructor and
// unregisters in its destructor, so a counter declared inside a test sees only that test's
// changes.
struct DataChangeCounter : data::DataChangeObserver
{
    DataChangeCounter() { data::DataChangeBroadcaster::getInstance()->addListener(this); }
    ~DataChangeCounter() override { data::DataChangeBroadcaster::getInstance()->removeListener(this); }
    void dataChanged() override { ++count; }
    int count = 0;
};

// The same scoped counting for preferences change notifications.
struct PreferencesChangeCounter : application::PreferencesDataChangeBroadcasterObserver
{
    PreferencesChangeCounter() { application::PreferencesDataChangeBroadcaster::getInstance()->addListener(this); }
    ~PreferencesChangeCounter() override
    {
        application::PreferencesDataChangeBroadcaster::getInstance()->removeListener(this);
    }
    void preferencesDataChanged() override { ++count; }
    int count = 0;
};

// A tuning record with recognisable notes.
template <class Tuning>
Tuning markedTuning(juce::uint8 mark)
{
    // Starts from a default record and marks only its first note, so two tunings with different
    // marks differ in notes while everything else stays at its default.
    Tuning tuning;
    tuning.notes[0] = mark;
    // The hash is refreshed after the edit, as the tests do after each change to a record.
    tuning.updateHash();
    return tuning;
}
} // namespace

// Titles, patterns, modes and forced extensions of every chooser a file command opens.
TEST_F(CommandTest, EveryFileCommandOpensItsChooser)
{
    // One chooser expectation: the command, the tuning slot made current before it, and the
    // chooser mode, title key and extension pattern it must request.
    struct Row
    {
        int command;
        int slot;
        Mode mode;
        const char* titleKey;
        const char* pattern;
    };
    // The tuning rows show that the current slot picks the kind of tuning. Slots 0 and 5 give the
    // octave chooser, while 6 and 11 give the scale chooser, and only the scale load allows
    // several files. Every other command runs with slot 6.
    const Row rows[] = {
        {cmdOpen, 6, Mode::openOne, "FileOpenLibraryTitle", "*.snvrlib"},
        {cmdSaveAs, 6, Mode::save, "FileSaveLibraryTitle", "*.snvrlib"},
        {cmdLoadProgram, 6, Mode::openOne, "FileLoadProgramTitle", "*.snvrprog"},
        {cmdSaveProgram, 6, Mode::save, "FileSaveProgramTitle", "*.snvrprog"},
        {cmdLoadTuning, 0, Mode::openOne, "FileLoadTuneOctTitle", "*.snvrtuno;*.drvntuno;*.qntvtuno;*.drvnzqtuno"},
        {cmdLoadTuning, 11, Mode::openSeveral, "FileLoadTuneScaleTitle",
         "*.snvrtuns;*.drvntuns;*.qntvtuns;*.drvnzqtuns"},
        {cmdSaveTuning, 5, Mode::save, "FileSaveTuneOctTitle", "*.snvrtuno"},
        {cmdSaveTuning, 6, Mode::save, "FileSaveTuneScaleTitle", "*.snvrtuns"},
        {cmdImportPresetFile, 6, Mode::openOne, "FileImportPresetTitle", "*.snvrpreset"},
        {cmdImportVoicingEditorFile, 6, Mode::openOne, "FileImportVeTitle", "*.snvre_all"},
        {cmdSavePreset, 6, Mode::save, "FileSavePresetTitle", "*.snvrpreset"},
    };
    for (const auto& row : rows)
    {
        // Cleared per row, so the count of one proves that each command opens exactly one chooser.
        choosers.clear();
        currentTuningSlot = (std::uint8_t) row.slot;
        // No chooser answer is queued, so each chooser is cancelled, yet the command still reports
        // that it was handled.
        EXPECT_TRUE(performFileCommand(row.command)) << row.command;
        ASSERT_EQ(choosers.size(), 1u) << row.command;
        const auto& call = choosers[0];
        EXPECT_EQ(call.request.mode, row.mode) << row.command;
        EXPECT_EQ(call.request.title, text(row.titleKey)) << row.command;
        EXPECT_TRUE(call.request.title.isNotEmpty()) << row.command;
        // The requested extensions, joined into the ";" separated "*.ext" pattern, must match the
        // row exactly and in order.
        EXPECT_EQ(ui::makeFilePattern(call.request.extensions), row.pattern) << row.command;
        // The modal flag was raised while the chooser ran and is lowered again once it returns.
        EXPECT_TRUE(call.modalStateSet) << row.command;
        EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen()) << row.command;
    }
    EXPECT_TRUE(dialogs.empty()) << "every chooser was cancelled";
}

TEST_F(CommandTest, ProgramCommandsNeedASelectedProgramAndOpenStillAnnouncesAChange)
{
    // Created before the commands, so notifications they post are counted.
    DataChangeCounter changes;
    // With no program selected, neither program command opens a chooser.
    selectPrograms({});
    performFileCommand(cmdLoadProgram);
    performFileCommand(cmdSaveProgram);
    EXPECT_TRUE(choosers.empty());
    // The change arrives through the message loop, so the loop runs until the counter moves or the
    // helper gives up.
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return changes.count > 0; }))
        << "Load Program announces a change on every path";

    changes.count = 0;
    // A cancelled Open still announces a change.
    cancelChooser();
    performFileCommand(cmdOpen);
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return changes.count > 0; }));
}

TEST_F(CommandTest, SaveProgramWritesTheSelectedProgramUnderItsOwnExtension)
{
    // Names program 4 so its file can be told apart after loading it into another slot.
    library().getProgramData(4).setName("Fourth");
    library().getProgramData(4).updateHash();
    selectPrograms({4});
    // The chosen ".txt" name is replaced by the program extension: the file lands as
    // sound.snvrprog and no sound.txt is created.
    choose(file("sound.txt"));
    performFileCommand(cmdSaveProgram);

    x47390_data::ProgramData written;
    // A reader result of 0 means the file was read without error.
    ASSERT_EQ(x47390_file::ProgramFileReader(&written).read(file("sound.snvrprog")), 0);
    EXPECT_EQ(written.getName(), storedName("Fourth"));
    EXPECT_FALSE(file("sound.txt").exists());

    // Back into another slot.
    selectPrograms({9});
    choose(file("sound.snvrprog"));
    // The program file is loaded into the selected slot 9, not back into slot 4.
    performFileCommand(cmdLoadProgram);
    EXPECT_EQ(library().getProgramData(9).getName(), storedName("Fourth"));
    EXPECT_EQ(undoDescription(), "LoadProgram");
}

TEST_F(CommandTest, TuningsGoToAndComeFromTheSelectedSlot)
{
    // The writers take a non-const pointer, so copies are written and the originals are kept for
    // comparison.
    const auto octave = markedTuning<x47390_data::TuneOctData>(70);
    auto octaveCopy = octave;
    ASSERT_EQ(x47390_file::TuneOctFileWriter(&octaveCopy).write(file("o.snvrtuno")), 0);
    const auto scale = markedTuning<x47390_data::TuneScaleData>(71);
    auto scaleCopy = scale;
    ASSERT_EQ(x47390_file::TuneScaleFileWriter(&scaleCopy).write(file("s.snvrtuns")), 0);

    // Slot 3 is an octave slot, so the load reads the octave file into octave record 3.
    currentTuningSlot = 3;
    choose(file("o.snvrtuno"));
    performFileCommand(cmdLoadTuning);
    EXPECT_EQ(library().getTuneOctData(3).notes, octave.notes);
    EXPECT_EQ(undoDescription(), "LoadTuneOct");

    currentTuningSlot = 9;
    // Slot 9 is a scale slot and lands in scale record 3. Of the two chosen files only the first
    // is read, so the octave file listed second is ignored.
    chooseSeveral({file("s.snvrtuns"), file("o.snvrtuno")});
    performFileCommand(cmdLoadTuning);
    EXPECT_EQ(library().getTuneScaleData(3).notes, scale.notes) << "the first chosen file counts";
    EXPECT_EQ(undoDescription(), "LoadTuneScale");

    // Slot 9 is still current, so the scale is saved. The ".txt" is replaced with the scale
    // extension, giving s-out.snvrtuns.
    choose(file("s-out.txt"));
    performFileCommand(cmdSaveTuning);
    x47390_data::TuneScaleData savedScale;
    ASSERT_EQ(x47390_file::TuneScaleFileReader(&savedScale).read(file("s-out.snvrtuns")), 0);
    EXPECT_EQ(savedScale.notes, scale.notes);

    currentTuningSlot = 3;
    // A name without an extension gets the octave extension appended.
    choose(file("o-out"));
    performFileCommand(cmdSaveTuning);
    x47390_data::TuneOctData savedOctave;
    ASSERT_EQ(x47390_file::TuneOctFileReader(&savedOctave).read(file("o-out.snvrtuno")), 0);
    EXPECT_EQ(savedOctave.notes, octave.notes);

    // A file that is no tuning shows its read error and changes nothing.
    ASSERT_TRUE(file("bad.snvrtuno").replaceWithText("bad"));
    const auto before = library().getTuneOctData(3).notes;
    choose(file("bad.snvrtuno"));
    performFileCommand(cmdLoadTuning);
    ASSERT_EQ(alertMessages().size(), 1);
    x47390_data::TuneOctData probe;
    // The expected alert is built from the code a fresh reader returns for the same file, so the
    // test does not depend on the specific error number.
    EXPECT_EQ(alertMessages()[0], readErrorText(x47390_file::TuneOctFileReader(&probe).read(file("bad.snvrtuno"))));
    // The failed load leaves octave record 3 as it was.
    EXPECT_EQ(library().getTuneOctData(3).notes, before);
}

TEST_F(CommandTest, APresetFileThatCannotBeImportedShowsReadError31)
{
    // The preset extension replaces ".txt", so the command reads broken.snvrpreset, whose content
    // fails with read error 31.
    ASSERT_TRUE(file("broken.snvrpreset").replaceWithText("no preset"));
    choose(file("broken.txt")); // the command reads "broken.snvrpreset"
    performFileCommand(cmdImportPresetFile);
    EXPECT_EQ(alertMessages(), juce::StringArray{readErrorText(31)});
}

TEST_F(CommandTest, TheOlderEditorsLibraryReplacesTheDocumentWithoutUndo)
{
    // The test helper builds the bytes of a library in the older editor's format.
    const auto bytes = olderEditorTest::OlderEditorFileWriter().build();
    ASSERT_TRUE(file("old.snvre_all").replaceWithData(bytes.getData(), bytes.getSize()));
    // A current file is set so the test can see that the import clears it.
    application::LastSavedFileStatus::getInstance()->setFile(file("current.snvrlib"));
    // An edited document makes the import ask the discard question before its chooser.
    editLibrary();

    answerDialog(2); // discard the edit
    // The ".dat" name is read as old.snvre_all.
    choose(file("old.dat"));
    performFileCommand(cmdImportVoicingEditorFile);
    // Both the first and the last of the 500 programs come from the imported file.
    EXPECT_EQ(library().getProgramData(0).getName(), storedName("Old 000"));
    EXPECT_EQ(library().getProgramData(499).getName(), storedName("Old 499"));
    // The import replaces the document outright: no edited mark, no undo step and no current file,
    // which is the default File.
    EXPECT_FALSE(isEdited());
    EXPECT_FALSE(canUndo());
    EXPECT_EQ(currentFile(), juce::File());

    // The same bytes less the last 100, which the importer must reject.
    ASSERT_TRUE(file("damaged.snvre_all").replaceWithData(bytes.getData(), bytes.getSize() - 100));
    editLibrary("Kept");
    answerDialog(2);
    choose(file("damaged.snvre_all"));
    performFileCommand(cmdImportVoicingEditorFile);
    auto probe = std::make_unique<x47390_data::LibraryData>();
    // The expected code comes from importing the damaged file into a scratch library; a zero code
    // would make the check meaningless.
    const int code = x47390_file::VoicingEditorLibraryDataImporter(probe.get()).read(file("damaged.snvre_all"));
    ASSERT_NE(code, 0);
    // Only the newest alert is checked, since the alerts list may hold more than this one.
    EXPECT_EQ(alertMessages()[alertMessages().size() - 1], readErrorText(code));
    // The failed import keeps the edited program and its undo history.
    EXPECT_EQ(library().getProgramData(0).getName(), storedName("Kept"));
    EXPECT_TRUE(canUndo());
}

// Save Preset writes only after OK in the information dialog; Cancel, Escape and the close button all abandon it.
TEST_F(CommandTest, SavePresetWritesOnlyAfterOK)
{
    library().getProgramData(7).setName("Seventh");
    // A programmer is set so the test can show that the saved preset drops it.
    library().getProgramData(7).information.programmer = "Someone";
    library().getProgramData(7).updateHash();
    const auto target = file("mine.snvrpreset");

    choose(file("mine"));
    // Cancel is pressed inside the panel before the dialog returns 1; nothing is written, so the
    // panel's button, not the dialog's result, decides.
    answerDialog([](juce::Component& content) {
        auto& panel = dynamic_cast<PresetInformationEditComponent&>(content);
        panel.buttonClicked(&panel.getCancelButton());
        return 1;
    });
    performFileCommand(cmdSavePreset);
    choose(file("mine"));
    answerDialog(0); // Escape or the close button
    performFileCommand(cmdSavePreset);
    EXPECT_FALSE(target.exists());
    // Two information dialogs, one per attempt. The choosers are counted apart and not included
    // here.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, text("PresetInformationEditTitle"));
    EXPECT_TRUE(dialogs[0].modalStateSet);

    choose(file("mine"));
    // The fields are filled and OK pressed; these values must reappear in the file's information
    // block.
    answerDialog([](juce::Component& content) {
        auto& panel = dynamic_cast<PresetInformationEditComponent&>(content);
        panel.getDataIdEditor().setText("MyPresets");
        panel.getNameEditor().setText("My Presets");
        panel.getAuthorEditor().setText("Me");
        panel.getVersionSlider().setValue(3);
        panel.getProgramCountSlider().setValue(64);
        panel.buttonClicked(&panel.getOkButton());
        return 0;
    });
    performFileCommand(cmdSavePreset);

    auto preset = std::make_unique<x47390_data::PresetData>();
    ASSERT_EQ(x47390_file::PresetFileReader(preset.get()).read(target), 0);
    EXPECT_EQ(preset->information.dataID, "MyPresets");
    EXPECT_EQ(preset->information.name, "My Presets");
    EXPECT_EQ(preset->information.author, "Me");
    EXPECT_EQ(preset->information.version, 3);
    EXPECT_EQ(preset->information.numOfProg, 64);
    // Every program of the library is stored in full, each with an empty programmer field.
    for (int n = 0; n < x47390_data::PresetData::numPrograms; ++n)
    {
        ASSERT_EQ(preset->programs[(size_t) n].binary, library().getProgramData(n).binary) << n;
        ASSERT_TRUE(preset->programs[(size_t) n].information.programmer.isEmpty()) << n;
    }
    EXPECT_EQ(preset->programs[7].getName(), storedName("Seventh"));
}

TEST_F(CommandTest, ExitWaitsForASearchAndIsRefusedWhileADialogRuns)
{
    // The preset folder gets one plain file and, below, two links to storage outside it.
    const auto presets = x47390_file::PresetFileManager::getPresetFolder();
    ASSERT_TRUE(presets.getChildFile("some.isnvrpreset").replaceWithText("x"));
    // Libraries kept elsewhere and linked in, one and a folder of them: the reset removes the links alone.
    const testsupport::TemporaryFolder elsewhere;
    ASSERT_TRUE(elsewhere.file("Bank.snvrpreset").replaceWithText("bank"));
    ASSERT_TRUE(elsewhere.file("banks").createDirectory());
    ASSERT_TRUE(elsewhere.file("banks/Kept.snvrpreset").replaceWithText("kept"));
    // One link points to a file and one to a folder, each named with the ".isnvrpreset" suffix
    // inside the preset folder.
    for (const auto* name : {"Bank.snvrpreset", "banks"})
        ASSERT_EQ(symlink(elsewhere.file(name).getFullPathName().toRawUTF8(),
                          presets.getChildFile(juce::String(name) + ".isnvrpreset").getFullPathName().toRawUTF8()),
                  0);
    // The preferences file is written now, so the test can later show that Initialise leaves it.
    x47390_preferences::PreferencesData::getInstance()->save();
    const auto preferencesFile = x47390_preferences::PreferencesData::getPreferencesFile();
    ASSERT_TRUE(preferencesFile.existsAsFile());

    // A search holds Exit until it ends; Initialise, which deletes files, is refused.
    midi::midiDeviceScanInProgress = true;
    // While the scan flag is set, Initialise is refused and Exit returns false. A second Exit asks
    // for nothing more: only one quit follows the scan's end.
    EXPECT_FALSE(performFileCommand(cmdInitialise));
    EXPECT_FALSE(performFileCommand(cmdExit));
    EXPECT_FALSE(performFileCommand(cmdExit));
    testsupport::drainMessageLoop();
    EXPECT_EQ(quitRequests, 0);
    // Ending the scan clears the flag and performs the held Exit, giving exactly one quit request
    // after the loop drains.
    midi::MidiDeviceManager::getInstance()->scanFinished();
    EXPECT_FALSE(midi::midiDeviceScanInProgress);
    testsupport::drainMessageLoop();
    EXPECT_EQ(quitRequests, 1);
    quitRequests = 0;
    midi::MidiDeviceManager::getInstance()->scanFinished(); // a later search's end asks nothing
    testsupport::drainMessageLoop();
    EXPECT_EQ(quitRequests, 0);

    // A dialog, a chooser or a transfer waits for its answer: the program stays, even unedited.
    ui::ModalDialogState::getInstance()->setModalDialogOpen(true);
    // With the modal flag raised, quitting is refused and both commands return false without
    // opening a dialog. Lowering the flag lifts the refusal.
    EXPECT_TRUE(isQuitRefused());
    EXPECT_FALSE(performFileCommand(cmdExit));
    EXPECT_FALSE(performFileCommand(cmdInitialise));
    ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
    EXPECT_FALSE(isQuitRefused());
    EXPECT_EQ(quitRequests, 0);
    EXPECT_TRUE(presets.exists());
    EXPECT_TRUE(dialogs.empty()) << "a refusal asks nothing";

    // The discard question comes first, and cancelling it refuses too.
    editLibrary();
    // Answer 0 to the discard question cancels it, so Initialise stops before its own check.
    answerDialog(0);
    EXPECT_FALSE(performFileCommand(cmdInitialise));
    EXPECT_TRUE(presets.exists());

    // Then Initialise names what it deletes, with Cancel as the default answer; Cancel keeps everything.
    answerDialog(2);
    answerDialog(
        [](juce::Component& content)
        {
            auto* panel = dynamic_cast<AlertDialogComponent*>(&content);
            EXPECT_NE(panel, nullptr);
            if (panel != nullptr)
            {
                EXPECT_TRUE(ui::isDefaultButton(panel->getButton(2)));
                EXPECT_FALSE(ui::isDefaultButton(panel->getButton(0)));
            }
            return 0;
        });
    EXPECT_FALSE(performFileCommand(cmdInitialise));
    // Three dialogs so far: the cancelled discard question, the second discard question and the
    // initialise check.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[2].title, text("InitialiseCheckTitle"));
    EXPECT_TRUE(dialogs[2].message.startsWith(text("InitialiseCheckMessage")));
    EXPECT_TRUE(dialogs[2].message.contains(presets.getFullPathName())) << dialogs[2].message;
    EXPECT_TRUE(dialogs[2].modalStateSet);
    EXPECT_TRUE(presets.exists());
    EXPECT_EQ(quitRequests, 0);

    // Discard, then answer 1 to the check: Initialise runs, deletes and requests a quit.
    answerDialog(2);
    answerDialog(1);
    EXPECT_TRUE(performFileCommand(cmdInitialise));
    EXPECT_EQ(quitRequests, 1);
    // The folder is gone, links included, but the files the links pointed to are intact.
    EXPECT_FALSE(presets.exists()) << "the preset folder went with everything in it";
    EXPECT_EQ(elsewhere.file("Bank.snvrpreset").loadFileAsString(), "bank");
    EXPECT_EQ(elsewhere.file("banks/Kept.snvrpreset").loadFileAsString(), "kept");
    EXPECT_TRUE(preferencesFile.existsAsFile()) << "the preferences stay";

    // A discard answer is queued before Exit, which returns true and makes the second quit
    // request.
    answerDialog(2);
    EXPECT_TRUE(performFileCommand(cmdExit));
    EXPECT_EQ(quitRequests, 2);
}

TEST_F(CommandTest, DialogCommandsAreRefusedOverAnotherDialog)
{
    ui::ModalDialogState::getInstance()->setModalDialogOpen(true);
    // The four commands that open dialogs all return false while another dialog holds the modal
    // flag.
    for (int id : {cmdImportTuningWindow, cmdTuningTemplate, cmdPreferences, cmdAbout})
        EXPECT_FALSE(performFileCommand(id)) << id;
    EXPECT_TRUE(dialogs.empty());
    // A refused command leaves the flag raised, as it found it.
    EXPECT_TRUE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
}

// OK in the preferences dialog stores the settings, writes the file, hands the ports to the MIDI layer,
// searches again when the search is automatic and re-applies the list row height; closing stores nothing.
TEST_F(CommandTest, PreferencesAreStoredAndAppliedOnOK)
{
    // A fake MIDI device whose single in and out port appear as "Synth - Port 1".
    auto device = fabric->addDevice("Synth", {"Port 1"}, {"Port 1"});
    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    // Row height 25 and font 18 are set first, so the values applied by OK differ from them.
    preferences->setIntValue("ProgramListHeight", 25);
    auto* fonts = ui::FontLibrary::getInstance();
    fonts->addFont("ProgramListName", fonts->makeFont(fonts->defaultTypefaceName, 18.0f));
    const auto file = x47390_preferences::PreferencesData::getPreferencesFile();
    PreferencesChangeCounter preferenceChanges;

    answerDialog(0); // closed with Escape
    EXPECT_TRUE(performFileCommand(cmdPreferences));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, text("PreferencesDialogTitle"));
    EXPECT_TRUE(dialogs[0].modalStateSet);
    // Closing the dialog writes no preferences file.
    EXPECT_FALSE(file.exists()) << "nothing written";
    EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());

    answerDialog([](juce::Component& content) {
        auto& panel = dynamic_cast<PreferencesEditComponent&>(content);
        panel.getManualPortToggle().setToggleState(true, juce::sendNotificationSync);
        panel.getMidiInBox().setSelectedItemIndex(0);
        panel.getMidiOutBox().setSelectedItemIndex(0);
        // Font size 3 leads to a stored row height of 35 and a list font of 35 x 0.6 = 21.
        panel.getFontSizeSlider().setValue(3);
        panel.buttonClicked(&panel.getOkButton());
        return 1;
    });
    EXPECT_TRUE(performFileCommand(cmdPreferences));
    auto* manager = midi::MidiDeviceManager::getInstance();
    // Manual ports turn the automatic scan off and pass the chosen port names to the MIDI manager.
    EXPECT_FALSE(manager->isAutoScan);
    EXPECT_EQ(manager->midiInPortName, "Synth - Port 1");
    EXPECT_EQ(manager->midiOutPortName, "Synth - Port 1");
    EXPECT_FALSE(midi::midiDeviceScanInProgress) << "no search with ports chosen by hand";
    EXPECT_EQ(fonts->getFont("ProgramListName").getHeight(), 21.0f) << "35 x 0.6";
    // The preferences change notice arrives through the message loop.
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return preferenceChanges.count > 0; }));

    // Each setting is a child element named after its key, with its value in the "Value"
    // attribute.
    auto stored = juce::parseXML(file);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getChildByName("ProgramListHeight")->getStringAttribute("Value"), "35");
    EXPECT_EQ(stored->getChildByName("MidiPortAutoScan")->getStringAttribute("Value"), "0");
    EXPECT_EQ(stored->getChildByName("MidiInPort")->getStringAttribute("Value"), "Synth - Port 1");

    // Back to the automatic search: OK starts one.
    answerDialog([](juce::Component& content) {
        auto& panel = dynamic_cast<PreferencesEditComponent&>(content);
        // Turning manual ports off again makes OK start an automatic scan at once.
        panel.getManualPortToggle().setToggleState(false, juce::sendNotificationSync);
        panel.buttonClicked(&panel.getOkButton());
        return 1;
    });
    EXPECT_TRUE(performFileCommand(cmdPreferences));
    EXPECT_TRUE(manager->isAutoScan);
    EXPECT_TRUE(midi::midiDeviceScanInProgress);
    EXPECT_TRUE(manager->getScanner().isScanning());
    // The loop runs until the scan ends, so it does not continue past the test.
    EXPECT_TRUE(testsupport::runMessageLoopUntil([] { return !midi::midiDeviceScanInProgress; }));
}

TEST_F(CommandTest, TheTuningDialogsOpenUnderTheirTitles)
{
    // The expected content size is read as the bottom-right corner of the content's bounds.
    struct Row
    {
        int command;
        const char* titleKey;
        juce::Point<int> size;
    };
    const Row rows[] = {{cmdImportTuningWindow, "ImportTuningDialogTitle", {470, 144}},
                        {cmdTuningTemplate, "TuningTemplateDialogTitle", {250, 100}}};
    for (const auto& row : rows)
    {
        // Cleared per row, so the single dialog counted belongs to this command.
        dialogs.clear();
        juce::Point<int> size;
        // The answer records the content's size and closes the dialog with 0.
        answerDialog([&](juce::Component& content) {
            size = content.getBounds().getBottomRight();
            return 0;
        });
        EXPECT_TRUE(performFileCommand(row.command));
        ASSERT_EQ(dialogs.size(), 1u) << row.command;
        EXPECT_EQ(dialogs[0].title, text(row.titleKey));
        EXPECT_TRUE(dialogs[0].modalStateSet);
        EXPECT_EQ(size, row.size);
        EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
    }
}

// Open Preset Window shows the window, and brings the open one forward instead of opening another.
TEST_F(CommandTest, OpenPresetWindowShowsOneWindow)
{
    // The command creates the window through the manager and shows it.
    EXPECT_TRUE(performFileCommand(cmdOpenPresetWindow));
    auto* manager = x47390_ui::PresetWindowManager::getInstance();
    auto* window = manager->getPresetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    // A second call keeps the same window instead of opening another.
    EXPECT_TRUE(performFileCommand(cmdOpenPresetWindow));
    EXPECT_EQ(manager->getPresetWindow(), window);
    delete manager;
}

// A dialog that fails with an exception still ends the modal state it began: the commands stay usable.
TEST_F(CommandTest, ADialogThatThrowsLeavesTheCommandsEnabled)
{
    // Three dialog entry points that raise the modal flag before showing their dialog.
    const std::function<void()> dialogsThatBeginTheState[] = {
        [] { runAlertDialog(AlertDialogComponent::okCancel, "Title", "Message"); },
        [] { confirmWriteToDevice(); },
        [] { confirmWriteUserData(); },
    };
    for (const auto& show : dialogsThatBeginTheState)
    {
        // The queued answer throws from inside the dialog.
        answerDialog([](juce::Component&) -> int { throw std::runtime_error("the dialog failed"); });
        // The exception reaches the caller, yet the modal flag is lowered again and Open is still
        // enabled.
        EXPECT_THROW(show(), std::runtime_error);
        EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
        EXPECT_TRUE(ApplicationMenuCommands::isCommandEnabled(cmdOpen));
    }
}
