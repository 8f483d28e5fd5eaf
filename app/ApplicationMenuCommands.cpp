/*
 * Describes every application menu command in one table indexed by command identifier, and answers
 * the toolkit's command-target questions from it. Each row holds the command's localized name key,
 * menu category, default key press and enabling rule. getCommandInfo fills in the name, category
 * and key press from the row and sets the active state through isCommandEnabled. isCommandEnabled
 * refuses everything while a modal dialog is open; otherwise it tests the row's rule against the
 * shared program selection, selected tab and undo manager. perform swallows commands during a
 * modal dialog, runs the three Scala tuning commands itself and hands every other known command to
 * the file, edit or MIDI functions by identifier range.
 */
#include "app/ApplicationMenuCommands.h"

#include "app/EditCommands.h"
#include "app/FileCommands.h"
#include "app/MidiTransferCommands.h"
#include "data/ApplicationUndoManager.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CJQZResource.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/programs/SelectedProgramStatus.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"

#include <array>

namespace x47390_menu
{
namespace
{
// Kept as plain int masks in the rows and wrapped into juce::ModifierKeys only when getCommandInfo
// adds a key press.
constexpr int commandModifier = juce::ModifierKeys::commandModifier;
constexpr int commandShiftModifier = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;

// The enabling condition of a command, evaluated afresh by ruleHolds on every status query rather
// than stored.
enum class Rule
{
    always,
    oneProgram,
    someProgram,
    canUndo,
    canRedo,
    programTabOneProgram,
    listSelection
};

// The static description of one command; a keyCode of 0 means no default key press, whatever the
// modifiers say.
struct CommandRow
{
    const char* nameKey;
    const char* category;
    int keyCode;
    int modifiers;
    Rule rule;
};

// Indexed by command identifier; row 0 is unused.
constexpr std::array<CommandRow, lastCommand + 1> commandRows{{
    {"", "", 0, 0, Rule::always},
    {"MenuFileNew", "File", 'n', commandModifier, Rule::always},
    {"MenuFileOpen", "File", 'o', commandModifier, Rule::always},
    {"MenuFileSave", "File", 's', commandModifier, Rule::always},
    {"MenuFileSaveAs", "File", 's', commandShiftModifier, Rule::always},
    {"MenuFileLoadProgram", "File", 0, 0, Rule::oneProgram},
    {"MenuFileSaveProgram", "File", 0, 0, Rule::oneProgram},
    {"MenuFileLoadTuning", "File", 0, 0, Rule::always},
    {"MenuFileSaveTuning", "File", 0, 0, Rule::always},
    {"MenuFileImportTuningWindow", "File", 0, 0, Rule::always},
    {"MenuFileImportTuning", "File", 0, 0, Rule::always},
    {"MenuFileImportTuningMap", "File", 0, 0, Rule::always},
    {"MenuFileExportTuning", "File", 0, 0, Rule::always},
    {"MenuFileImportPresetFile", "File", 0, 0, Rule::always},
    {"MenuFileImportVoicingEditorFile", "File", 0, 0, Rule::always},
    {"MenuFileSavePreset", "File", 0, 0, Rule::always},
    {"MenuFileExit", "File", 'q', commandModifier, Rule::always},
    {"MenuFileTuningTemplate", "File", 0, 0, Rule::always},
    {"MenuEditUndo", "Edit", 'z', commandModifier, Rule::canUndo},
    {"MenuEditRedo", "Edit", 'z', commandShiftModifier, Rule::canRedo},
    {"MenuEditCut", "Edit", 'x', commandModifier, Rule::programTabOneProgram},
    {"MenuEditCopy", "Edit", 'c', commandModifier, Rule::programTabOneProgram},
    {"MenuEditPaste", "Edit", 'v', commandModifier, Rule::programTabOneProgram},
    {"MenuEditClear", "Edit", 'k', commandModifier, Rule::listSelection},
    {"MenuEditProgramTuning", "Edit", 0, 0, Rule::oneProgram},
    {"MenuMidiReceiveLibrary", "MIDI", 'l', commandModifier, Rule::always},
    {"MenuMidiWriteLibrary", "MIDI", 't', commandModifier, Rule::always},
    {"MenuMidiReceiveProgram", "MIDI", 0, 0, Rule::someProgram},
    {"MenuMidiWriteProgram", "MIDI", 0, 0, Rule::someProgram},
    {"MenuMidiReceiveTuning", "MIDI", 0, 0, Rule::always},
    {"MenuMidiWriteTuning", "MIDI", 0, 0, Rule::always},
    {"MenuMidiTransCurrentTuning", "MIDI", 0, 0, Rule::always},
    {"MenuOptionPreferences", "Option", ',', commandModifier, Rule::always},
    {"MenuOptionOpenPresetWindow", "Option", 'p', commandModifier, Rule::always},
    {"MenuOptionAbout", "Option", 0, 0, Rule::always},
    // Carries the command modifier without a key, so it has no key press.
    {"MenuOptionInit", "Option", 0, commandModifier, Rule::always},
    {"Open Debug Window", "Option", 0, 0, Rule::always},
    {"MenuMidiReceiveUserEnv", "MIDI", 0, 0, Rule::always},
    {"MenuMidiReceiveUserData", "MIDI", 0, 0, Rule::always},
    {"MenuMidiWriteUserData", "MIDI", 0, 0, Rule::always},
}};

// Both commandRows and the name list are indexed directly by identifier and have lastCommand + 1
// entries, so every lookup into them is guarded by this range test.
bool isKnownCommand(juce::CommandID id) { return id >= firstCommand && id <= lastCommand; }

// The names are looked up once, in the language active at the first request, and kept until the end.
const juce::StringArray& commandNames()
{
    // Built by a function-local static initialiser on the first call, which getCommandInfo makes
    // during command registration, so later language changes do not reach the menu names.
    static const juce::StringArray names = [] {
        juce::StringArray result;
        auto* resource = CJQZResource::getInstance();
        for (int id = 0; id <= lastCommand; ++id)
        {
            // Index 0 gets an empty string so that names[id] lines up with the identifier; the
            // debug window row's key is used as its name as it stands, without a resource lookup.
            if (id == 0)
                result.add({});
            else if (id == cmdOpenDebugWindow)
                result.add(commandRows[(size_t) id].nameKey);
            else
                result.add(resource->getString(commandRows[(size_t) id].nameKey));
        }
        return result;
    }();
    return names;
}

// The size of the shared program selection, used by the program rules and as the program tab's row
// count.
int selectedProgramCount() { return (int) ui::SelectedProgramStatus::getInstance()->selection.size(); }

// The selection of the list on the selected tab; 0 for the microtuning tab.
int selectedRowsOnCurrentList()
{
    // Tabs 1 to 4 read the user oscillator, mod FX, delay FX and reverb FX selections; any other
    // index counts as no selection, so Clear stays disabled there.
    switch (ui::SelectedTabStatus::getInstance()->tabIndex)
    {
        case 0: return selectedProgramCount();
        case 1: return (int) ui::SelectedUserOscStatus::getInstance()->selection.size();
        case 2: return (int) ui::SelectedUserModFXStatus::getInstance()->selection.size();
        case 3: return (int) ui::SelectedUserDelFXStatus::getInstance()->selection.size();
        case 4: return (int) ui::SelectedUserRevFXStatus::getInstance()->selection.size();
        default: return 0;
    }
}

bool ruleHolds(Rule rule)
{
    // Looked up for every rule, although only canUndo and canRedo use it.
    auto* undoManager = application::ApplicationUndoManager::getInstance();
    switch (rule)
    {
        case Rule::always: return true;
        case Rule::oneProgram: return selectedProgramCount() == 1;
        case Rule::someProgram: return selectedProgramCount() > 0;
        case Rule::canUndo: return undoManager->canUndo();
        case Rule::canRedo: return undoManager->canRedo();
        case Rule::programTabOneProgram:
            // Cut, copy and paste need the program tab showing and exactly one program selected;
            // one program selected while tab 2 is shown gives false.
            return ui::SelectedTabStatus::getInstance()->tabIndex == 0 && selectedProgramCount() == 1;
        case Rule::listSelection: return selectedRowsOnCurrentList() > 0;
    }
    // Reached only for a value outside the enumerators, which then counts as disabled.
    return false;
}
} // namespace

// Commands this target does not handle go on to the application object when it is itself a command
// target; otherwise the cast gives null and the chain ends here.
juce::ApplicationCommandTarget* ApplicationMenuCommands::getNextCommandTarget()
{
    return dynamic_cast<juce::ApplicationCommandTarget*>(juce::JUCEApplication::getInstance());
}

void ApplicationMenuCommands::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Registers the whole contiguous range, so every table row from firstCommand to lastCommand
    // becomes a command.
    for (int id = firstCommand; id <= lastCommand; ++id)
        commands.add(id);
}

void ApplicationMenuCommands::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (!isKnownCommand(commandID))
        return;

    const auto& row = commandRows[(size_t) commandID];
    // The name comes from the cached localized list; the description stays empty and no flags are
    // set.
    result.setInfo(commandNames()[commandID], {}, row.category, 0);
    // Only rows with a key code get a default key press, so the modifier on the MenuOptionInit row
    // is ignored.
    if (row.keyCode != 0)
        result.addDefaultKeypress(row.keyCode, juce::ModifierKeys(row.modifiers));
    // Recomputed on each query, so the menu reflects the selection, undo and dialog state at that
    // moment.
    result.setActive(isCommandEnabled(commandID));
}

bool ApplicationMenuCommands::isCommandEnabled(juce::CommandID commandID)
{
    // While any modal dialog is open, every command is disabled regardless of its rule.
    if (!isKnownCommand(commandID) || ui::ModalDialogState::getInstance()->isModalDialogOpen())
        return false;
    return ruleHolds(commandRows[(size_t) commandID].rule);
}

bool ApplicationMenuCommands::perform(const InvocationInfo& info)
{
    const auto id = info.commandID;
    // Identifiers outside the table are reported as not performed.
    if (!isKnownCommand(id))
        return false;
    // A key press during a dialog, a file chooser or a transfer is swallowed.
    if (ui::ModalDialogState::getInstance()->isModalDialogOpen())
        return true;

    switch (id)
    {
        // The Scala tuning import, keyboard-map import and export run here directly and count as
        // performed; every other known command is routed by identifier range below.
        case cmdImportTuning: importScalaTuning(); return true;
        case cmdImportTuningMap: importScalaKeyboardMap(); return true;
        case cmdExportTuning: exportScalaTuning(); return true;
        default: break;
    }

    // Routing follows the table order: the File rows, plus the Option rows from Preferences to the
    // debug window, go to the file commands, and Undo through Program Tuning go to the edit
    // commands. Everything left, meaning the MIDI rows including the user-data rows after the
    // debug window, goes to the MIDI commands.
    if ((id >= cmdNew && id <= cmdTuningTemplate) || (id >= cmdPreferences && id <= cmdOpenDebugWindow))
        return performFileCommand(id);
    if (id >= cmdUndo && id <= cmdProgramTuning)
        return performEditCommand(id);
    return performMidiCommand(id);
}
} // namespace x47390_menu
