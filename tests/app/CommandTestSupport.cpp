/*
 * Prepares and clears the shared state that command tests run against, and reads it back for them.
 * SetUp resets the singletons a command touches: the folder-bound stores, the MIDI manager, the
 * library, its edit, file and undo status, and the tab and unit selections. It then installs
 * scripts that record every file chooser and dialog and answer them from the fixture's queues.
 * TearDown removes those scripts and waits for any device search to end before the manager is
 * deleted. StandardErrorCapture sends descriptor 2 to a file in its own folder while it lives.
 */
#include "tests/app/CommandTestSupport.h"

#include "app/ErrorMessages.h"
#include "app/FileCommands.h"
#include "data/ApplicationUndoManager.h"
#include "data/DataCenter.h"
#include "data/DataEditStatus.h"
#include "data/LastSavedFileStatus.h"
#include "data/ProgramEditActions.h"
#include "data/TuningSelection.h"
#include "files/LibraryFileWriter.h"
#include "files/PresetFileManager.h"
#include "midi/MidiDeviceManager.h"
#include "settings/CJQZResource.h"
#include "settings/DebugModeModel.h"
#include "settings/PreferencesData.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/programs/SelectedProgramStatus.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace commandtest
{
namespace
{
// The stores that remember their folder are made again from the test's own folder.
void deleteFolderBoundStores()
{
    delete x47390_file::PresetFileManager::getInstanceWithoutCreating();
    delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
}

bool modalStateSet() { return ui::ModalDialogState::getInstance()->isModalDialogOpen(); }
} // namespace

void CommandTest::SetUp()
{
    // These are deleted before XDG_CONFIG_HOME changes, so whichever store is asked for next is
    // made from this test's folder and not a previous test's.
    deleteFolderBoundStores();
    setenv("XDG_CONFIG_HOME", temp.file("config").getFullPathName().toRawUTF8(), 1);
    // The old manager goes before the fabric becomes the default backend, so a manager made later
    // in the test is made while this test's fabric is the default.
    delete midi::MidiDeviceManager::getInstanceWithoutCreating();
    platform::midi::MidiBackend::setDefault(fabric);
    midi::midiDeviceScanInProgress = false;

    // Texts are compared with the table's; an empty table would make those comparisons pass unseen.
    if (CJQZResource::getInstance()->getString("CommonOK").isEmpty())
        ADD_FAILURE() << "the program's texts were not found";

    ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
    library().initialise();
    application::DataEditStatus::getInstance()->setEdited(false);
    application::LastSavedFileStatus::getInstance()->setFile(juce::File());
    application::ApplicationUndoManager::getInstance()->clearUndoHistory();
    ui::SelectedTabStatus::getInstance()->setTab(0, "PROGRAM");
    selectPrograms({0});
    ui::SelectedUserOscStatus::getInstance()->setSelection({});
    ui::SelectedUserModFXStatus::getInstance()->setSelection({});
    ui::SelectedUserDelFXStatus::getInstance()->setSelection({});
    ui::SelectedUserRevFXStatus::getInstance()->setSelection({});
    currentTuningSlot = 6;
    auto* debugMode = x47390_application::DebugModeModel::getInstance();
    debugMode->isDeveloperMode = false;
    debugMode->isDebugMode = false;

    ui::setFileChooserScript([this](const ui::FileChooserRequest& request) {
        // Each request is recorded with the modal state at that moment, before an answer is taken.
        // An empty queue returns no files, which the program sees as a cancelled chooser.
        choosers.push_back({request, modalStateSet()});
        if (chooserAnswers.empty())
            return juce::Array<juce::File>();
        auto answer = chooserAnswers.front();
        chooserAnswers.pop_front();
        return answer;
    });
    ui::setModalDialogScript([this](juce::Component& content, const juce::String& title) {
        // For content that is not an alert box the message stays empty, so alertMessages leaves
        // such dialogs out.
        DialogCall call{title, {}, modalStateSet()};
        if (auto* alert = dynamic_cast<AlertDialogComponent*>(&content))
            call.message = alert->getMessageDisplay().getText();
        dialogs.push_back(call);
        if (dialogAnswers.empty())
            return 0;
        auto answer = std::move(dialogAnswers.front());
        dialogAnswers.pop_front();
        // The queued answer gets the dialog's content, so it can act on it before giving the
        // result.
        return answer(content);
    });
    x47390_menu::setQuitRequest([this] { ++quitRequests; });
    // Whatever the resets or an earlier test posted is handled here, before the test begins.
    testsupport::drainMessageLoop();
}

void CommandTest::TearDown()
{
    ui::setFileChooserScript(nullptr);
    ui::setModalDialogScript(nullptr);
    x47390_menu::setQuitRequest(nullptr);
    // A search started by a test ends before the manager goes.
    if (auto* manager = midi::MidiDeviceManager::getInstanceWithoutCreating())
        testsupport::runMessageLoopUntil([manager] { return !manager->getScanner().isScanning(); });
    // After the search has ended, the messages it posted are handled while the manager still
    // exists.
    testsupport::drainMessageLoop();
    delete midi::MidiDeviceManager::getInstanceWithoutCreating();
    // The default backend is cleared only after the manager that used it is gone.
    platform::midi::MidiBackend::setDefault(nullptr);
    midi::midiDeviceScanInProgress = false;
    deleteFolderBoundStores();
}

void CommandTest::answerDialog(int result)
{
    dialogAnswers.push_back([result](juce::Component&) { return result; });
}

juce::StringArray CommandTest::alertMessages() const
{
    juce::StringArray messages;
    // Only dialogs with a non-empty message count. An alert whose text is empty is skipped along
    // with non-alert dialogs.
    for (const auto& call : dialogs)
        if (call.message.isNotEmpty())
            messages.add(call.message);
    return messages;
}

x47390_data::LibraryData& CommandTest::library() { return x47390_data::DataCenter::getInstance()->getLibraryData(); }

void CommandTest::editLibrary(const juce::String& programName)
{
    auto* undoManager = application::ApplicationUndoManager::getInstance();
    // Opening a new transaction makes the rename its own undo step, so canUndo is true afterwards.
    undoManager->beginNewTransaction("PasteProgramName");
    undoManager->perform(new x47390_action::SetProgramNameAction(0, programName));
}

bool CommandTest::isEdited() { return application::DataEditStatus::getInstance()->isEdited(); }

juce::File CommandTest::currentFile() { return application::LastSavedFileStatus::getInstance()->getFile(); }

bool CommandTest::canUndo() { return application::ApplicationUndoManager::getInstance()->canUndo(); }

void CommandTest::selectPrograms(const std::vector<int>& rows)
{
    ui::SelectedProgramStatus::getInstance()->setSelection(rows);
}

juce::File CommandTest::writeLibraryFile(const juce::String& fileName, const juce::String& programName) const
{
    // A separate LibraryData is written, so the library under test is left unchanged.
    auto content = std::make_unique<x47390_data::LibraryData>();
    content->getProgramData(0).setName(programName);
    content->getProgramData(0).updateHash();
    const auto target = file(fileName);
    // A failed write adds a test failure, but the path is still returned.
    EXPECT_EQ(x47390_file::LibraryFileWriter(content.get()).write(target), 0);
    return target;
}

juce::String readErrorText(int code) { return CJQZResource::getInstance()->getString(getReadErrorKey(code)); }

juce::String writeErrorText(int code) { return CJQZResource::getInstance()->getString(getWriteErrorKey(code)); }

juce::String storedName(const juce::String& name)
{
    x47390_data::ProgramData program;
    program.setName(name);
    return program.getName();
}

StandardErrorCapture::StandardErrorCapture()
{
    // Output buffered before the capture is flushed here so it reaches the old standard error, not
    // the file.
    std::fflush(stderr);
    // This copy of descriptor 2 is what the destructor puts back.
    savedDescriptor = ::dup(2);
    // The file is opened without truncation; it starts empty only because the folder is new to
    // this capture.
    const int capture = ::open(folder.file("stderr.txt").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    ::dup2(capture, 2);
    ::close(capture);
}

StandardErrorCapture::~StandardErrorCapture()
{
    // Text buffered during the capture is flushed into the file before descriptor 2 is restored.
    std::fflush(stderr);
    ::dup2(savedDescriptor, 2);
    ::close(savedDescriptor);
}

juce::String StandardErrorCapture::text()
{
    // Text still buffered by stdio is flushed first, so the file holds everything written so far.
    std::fflush(stderr);
    return folder.file("stderr.txt").loadFileAsString();
}
} // namespace commandtest
