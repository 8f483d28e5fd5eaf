/*
 * Opens, saves and fills the library document and the preset libraries through the file readers
 * and writers, then brings the shared singletons into line: the library in the data centre, the
 * current program, the last saved file, the edited flag and the undo history. Reads go into a
 * fresh record first, so a failed read returns its code before anything shared is touched. Program
 * and user-unit loads each become one named undo transaction, while replacing the whole library
 * clears the history. The "Checked" wrappers, the user-unit load and the saves show non-zero codes
 * in the error dialog; the plain operations leave that to their callers.
 */
#include "app/DocumentOperations.h"

#include "app/ErrorMessages.h"
#include "data/ApplicationUndoManager.h"
#include "data/CurrentProgramData.h"
#include "data/DataCenter.h"
#include "data/DataChangeBroadcaster.h"
#include "data/DataEditStatus.h"
#include "data/LastSavedFileStatus.h"
#include "data/PresetDataChangeBroadcaster.h"
#include "data/ProgramEditActions.h"
#include "data/UserUnitEditActions.h"
#include "files/FileExtensionChecker.h"
#include "files/FileReader.h"
#include "files/LibraryFileReader.h"
#include "files/LibraryFileWriter.h"
#include "files/PresetFileManager.h"
#include "files/ProgramFileReader.h"
#include "files/UserUnitFileReader.h"
#include "platform/system/RegularFileInputStream.h"
#include "settings/CJQZResource.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/FileChooserRunner.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/programs/SelectedProgramStatus.h"

#include <memory>

namespace
{
// setEdited is called only when the flag is set, so a document that is already unedited sees no
// call.
void clearEditedFlag()
{
    auto* status = application::DataEditStatus::getInstance();
    if (status->isEdited())
        status->setEdited(false);
}

// Only a current program taken from the library is refreshed; a current program of another kind is
// left as it is.
void refreshCurrentLibraryProgram()
{
    auto* current = x47390_data::CurrentProgramData::getInstance();
    if (current->getKind() == x47390_data::CurrentProgramData::libraryProgram)
        current->refresh();
}

// The text that says why an import could not be done, where the user can do something about it.
juce::String importFailureKey(x47390_file::PresetImport::Failure failure)
{
    using Failure = x47390_file::PresetImport::Failure;
    switch (failure)
    {
        case Failure::indexLocked: return "ReadErrorPresetFolderLocked";
        case Failure::folderNotWritable: return "ReadErrorPresetFolderNotWritable";
        case Failure::dataIDTooLong: return "ReadErrorPresetDataIDTooLong";
        // Causes the user cannot act on give an empty key, which the error dialog shows as no
        // second line.
        case Failure::none:
        case Failure::notAPresetFile:
        case Failure::other: break;
    }
    return {};
}

// Builds the unit record from the raw payload and installs it in the slot as one undo transaction
// under the given name.
template <class Entry, class Action>
void performUnitLoad(const juce::MemoryBlock& payload, int slotIndex, const char* transactionName)
{
    Entry entry;
    entry.setLoadedUnit(payload);
    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction(transactionName);
    undoManager->perform(new Action(slotIndex, entry));
}
} // namespace

int openLibraryFile(const juce::File& file)
{
    auto library = std::make_unique<x47390_data::LibraryData>();
    x47390_file::LibraryFileReader reader(library.get());
    // A failed read returns before the library is touched, because the reader filled only the
    // local copy.
    if (const int result = reader.read(file); result != 0)
        return result;

    replaceLibraryDocument(library.get(), file);
    return 0;
}

void replaceLibraryDocument(const x47390_data::LibraryData* source, const juce::File& file)
{
    auto& library = x47390_data::DataCenter::getInstance()->getLibraryData();
    if (source != nullptr)
        library.copyFrom(*source);
    else
        library.initialise();
    // Listeners are told after the copy, so they see the new contents; the current program is
    // refreshed next, since it may show a program of the replaced library.
    data::DataChangeBroadcaster::getInstance()->notifyDataChanged();
    refreshCurrentLibraryProgram();
    application::LastSavedFileStatus::getInstance()->setFile(file);
    clearEditedFlag();
    // The history is cleared last, so undo cannot step back into edits made on the replaced
    // library.
    application::ApplicationUndoManager::getInstance()->clearUndoHistory();
}

int saveLibraryFile(const juce::File& file)
{
    x47390_file::LibraryFileWriter writer(&x47390_data::DataCenter::getInstance()->getLibraryData());
    // On a failed write the file and the edited flag stay as they were, so the document still
    // counts as unsaved.
    if (const int result = writer.write(file); result != 0)
        return result;

    application::LastSavedFileStatus::getInstance()->setFile(file);
    clearEditedFlag();
    return 0;
}

int loadProgramFile(const juce::File& file, int programIndex)
{
    x47390_data::ProgramData program;
    x47390_file::ProgramFileReader reader(&program);
    // A failed read returns before a transaction is begun, so it leaves no empty step in the undo
    // history.
    if (const int result = reader.read(file); result != 0)
        return result;

    auto* undoManager = application::ApplicationUndoManager::getInstance();
    undoManager->beginNewTransaction("LoadProgram");
    undoManager->perform(new x47390_action::SetProgramDataAction(programIndex, program));
    return 0;
}

int importPresetFile(const juce::File& file, juce::String* causeKey)
{
    // What is there but cannot be read (permissions, a FIFO, a folder) is not a preset file that failed.
    if (platform::RegularFileInputStream(file).getStatus() == platform::RegularFileInputStream::Status::refused)
        return file::ReadError::openFile;
    // The import lists the library it installed; no other is read again.
    auto failure = x47390_file::PresetImport::Failure::none;
    // The failure value is only read when the import returns false; importFailureKey turns it into
    // a text key, which may be empty.
    if (!x47390_file::PresetFileManager::getInstance()->importPresetFile(file, &failure))
    {
        if (causeKey != nullptr)
            *causeKey = importFailureKey(failure);
        return file::ReadError::failedToImportPresetData;
    }
    refreshCurrentLibraryProgram();
    return 0;
}

int reloadPresetLibraries()
{
    // The list holds every library that could be read, also when one could not.
    const int result = x47390_file::PresetFileManager::getInstance()->reloadPresetLibraries();
    // The current program is refreshed even when the reload reports an error, because the list may
    // still have changed.
    refreshCurrentLibraryProgram();
    return result;
}

void startReadingPresetLibraries()
{
    // The callback ignores the reload's result and only refreshes the current program once the
    // libraries have been read.
    x47390_file::PresetFileManager::getInstance()->startReadingPresetLibraries([](int)
                                                                               { refreshCurrentLibraryProgram(); });
}

bool saveLibrary()
{
    const auto& file = application::LastSavedFileStatus::getInstance()->getFile();
    // An empty path marks a library that was never saved, which goes through Save As to get a
    // file.
    if (file.getFullPathName().isEmpty())
        return saveLibraryAs();

    if (const int result = saveLibraryFile(file); result != 0)
    {
        showWriteErrorMessage(result);
        return false;
    }
    return true;
}

bool saveLibraryAs()
{
    // With another dialog open the save is refused with false, which confirmDiscardChanges treats
    // like a failed save and stops.
    if (ui::ModalDialogState::getInstance()->isModalDialogOpen())
        return false;

    const auto chosen = ui::runFileChooserInModalState(ui::makeFileChooserRequest(
        ui::FileChooserRequest::Mode::save, "FileSaveLibraryTitle", {file::FileExtension::library},
        file::FileExtension::library));
    // A cancelled chooser returns false without a message; only the first chosen file is written.
    if (chosen.isEmpty())
        return false;

    if (const int result = saveLibraryFile(chosen[0]); result != 0)
    {
        showWriteErrorMessage(result);
        return false;
    }
    return true;
}

int getSelectedProgramIndex()
{
    const auto& selection = ui::SelectedProgramStatus::getInstance()->selection;
    // The front of the selection vector, which is not necessarily the lowest selected row.
    return selection.empty() ? -1 : selection.front();
}

int confirmDiscardChanges()
{
    // An unedited document needs no question and goes ahead at once.
    if (!application::DataEditStatus::getInstance()->isEdited())
        return 0;

    auto* resource = CJQZResource::getInstance();
    const int answer = runAlertDialog(AlertDialogComponent::yesNoCancel, resource->getString("FileDiscardCheckTitle"),
                                      resource->getString("FileDiscardCheckMessage"));
    // Answer 1 saves first and goes ahead only if the save succeeded, so a cancelled Save As gives
    // 1 and stops; answer 2 discards the edits; any other answer stops.
    switch (answer)
    {
        case 1: return saveLibrary() ? 0 : 1;
        case 2: return 0;
        default: return 1;
    }
}

void openLibraryFileChecked(const juce::File& file)
{
    // The question comes before the read, so a stop leaves the current library and its edits
    // untouched.
    if (confirmDiscardChanges() != 0)
        return;
    if (const int result = openLibraryFile(file); result != 0)
        showReadErrorMessage(result);
}

void loadProgramFileIntoSelection(const juce::File& file)
{
    const auto& selection = ui::SelectedProgramStatus::getInstance()->selection;
    // With no program or with several programs selected nothing is loaded and nothing is shown.
    if (selection.size() != 1)
        return;
    if (const int result = loadProgramFile(file, selection.front()); result != 0)
        showReadErrorMessage(result);
}

void importPresetFileChecked(const juce::File& file)
{
    juce::String cause;
    // The cause key, empty when no cause is known, is passed on as the dialog's second line.
    if (const int result = importPresetFile(file, &cause);
        result != 0 && !juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        showReadErrorMessage(result, cause);
}

void loadUserUnitFile(const juce::File& file, int slotIndex, int expectedModuleType)
{
    x47390_data::UserUnitData unit;
    x47390_file::UserUnitFileReader reader(&unit);
    if (const int result = reader.read(file); result != 0)
    {
        showReadErrorMessage(result);
        return;
    }

    // The module type is the low 7 bits of the payload's first little-endian word.
    const auto& payload = unit.unitData;
    // With no payload there is no type to read: a load that expected a type reports a wrong
    // module, an open load reports a failed import.
    if (payload.isEmpty())
    {
        showReadErrorMessage(expectedModuleType == anyModuleType ? file::ReadError::failedToImportUserUnitData
                                                                 : file::ReadError::userUnitFileWrongModule);
        return;
    }
    // For example, a first byte of 0x82 gives 0x82 & 0x7f = 2, a delay effect; the mask keeps the
    // value within 0 to 127.
    const int moduleType = static_cast<const juce::uint8*>(payload.getData())[0] & 0x7f;
    // The check comes before the switch, so an expected type lets only a matching unit through;
    // with anyModuleType the switch alone decides.
    if (expectedModuleType != anyModuleType && moduleType != expectedModuleType)
    {
        showReadErrorMessage(file::ReadError::userUnitFileWrongModule);
        return;
    }

    switch (moduleType)
    {
        case 1:
            performUnitLoad<x47390_data::UserModFXData, x47390_action::SetUserModFXDataAction>(payload, slotIndex,
                                                                                               "LoadUserModFXData");
            break;
        case 2:
            performUnitLoad<x47390_data::UserDelFXData, x47390_action::SetUserDelFXDataAction>(payload, slotIndex,
                                                                                               "LoadUserDelFXData");
            break;
        case 3:
            performUnitLoad<x47390_data::UserRevFXData, x47390_action::SetUserRevFXDataAction>(payload, slotIndex,
                                                                                               "LoadUserRevFXData");
            break;
        case 4:
            performUnitLoad<x47390_data::UserOscData, x47390_action::SetUserOscDataAction>(payload, slotIndex,
                                                                                           "LoadUserOscData");
            break;
        // A type outside 1 to 4 has no slot kind and is reported as a failed import.
        default: showReadErrorMessage(file::ReadError::failedToImportUserUnitData); break;
    }
}
