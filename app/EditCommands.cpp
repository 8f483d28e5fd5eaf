/*
 * Carries out the Edit menu commands on the library in the data centre: the program tab's copy,
 * cut and paste through the application's clipboard, clearing the selected rows of whichever tab
 * is shown, and the program tuning dialog. Each change goes through the application undo manager
 * as one named transaction. performEditCommand returns true only when something was done, and
 * false for refused or unknown commands.
 */
#include "app/EditCommands.h"

#include "app/CJQZClipboard.h"
#include "data/ApplicationUndoManager.h"
#include "data/DataCenter.h"
#include "data/ProgramEditActions.h"
#include "data/UserUnitEditActions.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CJQZResource.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ProgramTuningEditComponent.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/programs/SelectedProgramStatus.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"

#include <vector>

namespace x47390_menu
{
namespace
{
// Tab index of the program list in SelectedTabStatus; copy, cut and paste work only while it is
// shown.
constexpr int programTab = 0;

application::ApplicationUndoManager& undoManager() { return *application::ApplicationUndoManager::getInstance(); }

x47390_data::LibraryData& library() { return x47390_data::DataCenter::getInstance()->getLibraryData(); }

const std::vector<int>& selectedPrograms() { return ui::SelectedProgramStatus::getInstance()->selection; }

bool isProgramTabShown() { return ui::SelectedTabStatus::getInstance()->tabIndex == programTab; }

// Copy and Cut: the first selected program onto the pasteboard; its index, or -1 when refused.
int copySelectedProgram()
{
    if (!isProgramTabShown() || selectedPrograms().empty())
        return -1;
    const int index = selectedPrograms().front();
    CJQZClipboard().copyProgram(library().getProgramData(index));
    return index;
}

bool cut()
{
    // Cut is a copy followed by initialising the copied program in one transaction; with several
    // rows selected only the first is cut.
    const int index = copySelectedProgram();
    if (index < 0)
        return false;
    undoManager().beginNewTransaction("CutProgramData");
    undoManager().perform(new x47390_action::InitializeProgramDataAction(index));
    return true;
}

bool paste()
{
    if (!isProgramTabShown() || selectedPrograms().empty())
        return false;
    // Bytes under our type that are no program change nothing.
    const auto program = CJQZClipboard().readProgram();
    if (!program.has_value())
        return false;
    undoManager().beginNewTransaction("PasteProgramData");
    // The program goes into the first selected row only.
    undoManager().perform(new x47390_action::SetProgramDataAction(selectedPrograms().front(), *program));
    return true;
}

template <class Status, class Action>
bool clearRows(const char* transactionName)
{
    // The loop walks a copy of the selection, so the rows cleared are those selected when the
    // command began; all of them share one transaction, so a single undo restores, say, rows 2 and
    // 5 together.
    const std::vector<int> rows = Status::getInstance()->selection;
    if (rows.empty())
        return false;
    undoManager().beginNewTransaction(transactionName);
    for (int row : rows)
        undoManager().perform(new Action(row));
    return true;
}

bool clear()
{
    // Tabs 0 to 4 select the program, oscillator, modulation, delay and reverb lists; any other
    // tab clears nothing.
    switch (ui::SelectedTabStatus::getInstance()->tabIndex)
    {
    case 0:
        return clearRows<ui::SelectedProgramStatus, x47390_action::InitializeProgramDataAction>("ClearProgramData");
    case 1:
        return clearRows<ui::SelectedUserOscStatus, x47390_action::ClearUserOscDataAction>("ClearUserOscData");
    case 2:
        return clearRows<ui::SelectedUserModFXStatus, x47390_action::ClearUserModFXDataAction>("ClearUserModFXData");
    case 3:
        return clearRows<ui::SelectedUserDelFXStatus, x47390_action::ClearUserDelFXDataAction>("ClearUserDelFXData");
    case 4:
        return clearRows<ui::SelectedUserRevFXStatus, x47390_action::ClearUserRevFXDataAction>("ClearUserRevFXData");
    default:
        return false;
    }
}

bool editProgramTuning()
{
    if (selectedPrograms().empty())
        return false;

    // No modal-dialog state here: the menus stay enabled while the dialog shows.
    ProgramTuningEditComponent dialog;
    const auto& program = library().getProgramData(selectedPrograms().front());
    // The combo box starts on the item that the program's tuning byte maps to, without notifying
    // its listeners.
    dialog.getTuningBox().setSelectedId(programTuningItemForByte(program.binary[x47390_data::ProgramData::tuningOffset]),
                                        juce::dontSendNotification);
    const int result = ui::runModalDialog(dialog, CJQZResource::getInstance()->getString("ProgramTuningDialogTitle"));
    // Only result 1 with a tuning index in range is applied; any other way of closing the dialog
    // changes nothing.
    if (result != 1 || dialog.selectedTuning < 0 || dialog.selectedTuning >= ProgramTuningEditComponent::numTunings)
        return false;

    // The selection may have changed meanwhile (a receive at start-up may have run): read it again.
    if (selectedPrograms().empty())
        return false;
    const int index = selectedPrograms().front();
    auto tuned = library().getProgramData(index);
    // Item ids start at 1 and the index at 0, so index 0 is written as the byte of item 1.
    tuned.binary[x47390_data::ProgramData::tuningOffset] =
        (juce::uint8) programTuningByteForItem(dialog.selectedTuning + 1);
    // The hash is recomputed after the byte changes, so that it matches the altered binary.
    tuned.updateHash();
    undoManager().beginNewTransaction("PasteProgramData");
    undoManager().perform(new x47390_action::SetProgramDataAction(index, tuned));
    return true;
}
} // namespace

bool performEditCommand(int commandId)
{
    switch (commandId)
    {
    case cmdUndo:
        // Undo and redo run only when available, so an empty history returns false.
        return undoManager().canUndo() && undoManager().undo();
    case cmdRedo:
        return undoManager().canRedo() && undoManager().redo();
    case cmdCut:
        return cut();
    case cmdCopy:
        return copySelectedProgram() >= 0;
    case cmdPaste:
        return paste();
    case cmdClear:
        return clear();
    case cmdProgramTuning:
        return editProgramTuning();
    default:
        return false;
    }
}
} // namespace x47390_menu
