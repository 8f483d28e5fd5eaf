/*
 * Builds the menu bar from fixed lists of command identifiers and keeps the command manager's
 * enabled states current. The constructor registers the commands object's identifiers, makes the
 * menu bar watch the command manager and sets the invoker as first target. It then listens to the
 * program selection, the modal-dialog state and the undo manager. Each of their notifications
 * calls commandStatusChanged, so menus and key presses query isCommandEnabled again.
 * getMenuForIndex turns the list from getMenuItems into a popup, and the destructor detaches from
 * whichever observed singletons still exist.
 */
#include "app/ApplicationMenuManager.h"

#include "data/ApplicationUndoManager.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CJQZResource.h"
#include "settings/DebugModeModel.h"

namespace x47390_menu
{
ApplicationMenuManager* ApplicationMenuManager::getInstance()
{
    // Only the first call creates the dependencies; later calls return the existing instance
    // without touching them.
    if (auto* existing = getInstanceWithoutCreating())
        return existing;
    juce::Desktop::getInstance();
    application::ApplicationUndoManager::getInstance();
    ui::SelectedProgramStatus::getInstance();
    ui::ModalDialogState::getInstance();
    return Singleton<ApplicationMenuManager>::getInstance();
}

ApplicationMenuManager::ApplicationMenuManager()
{
    auto* undoManager = application::ApplicationUndoManager::getInstance();

    // Registration asks getCommandInfo for each identifier, so the localized command names are
    // read and cached here, in the language active at this moment.
    commandManager.registerAllCommandsForTarget(&commands);
    setApplicationCommandManagerToWatch(&commandManager);
    // The invoker, not the commands object, is the first target, so every perform passes through
    // its wrapper, which always reports the command as handled.
    commandManager.setFirstCommandTarget(&invoker);

    ui::SelectedProgramStatus::getInstance()->addListener(this);
    ui::ModalDialogState::getInstance()->addListener(this);
    undoManager->addChangeListener(this);
}

ApplicationMenuManager::~ApplicationMenuManager()
{
    // Each singleton is looked up without creating it; only those still present at this point are
    // detached.
    if (auto* undoManager = application::ApplicationUndoManager::getInstanceWithoutCreating())
        undoManager->removeChangeListener(this);
    if (auto* modalState = ui::ModalDialogState::getInstanceWithoutCreating())
        modalState->removeListener(this);
    if (auto* programStatus = ui::SelectedProgramStatus::getInstanceWithoutCreating())
        programStatus->removeListener(this);
    // Stops the menu bar watching the command manager before that member is destroyed with this
    // object.
    setApplicationCommandManagerToWatch(nullptr);
    commandManager.setFirstCommandTarget(nullptr);
}

juce::StringArray ApplicationMenuManager::getMenuBarNames()
{
    auto* resource = CJQZResource::getInstance();
    // Four top-level menus, whose positions 0 to 3 match the cases of getMenuItems.
    return {resource->getString("MenuCategoryFile"), resource->getString("MenuCategoryEdit"),
            resource->getString("MenuCategoryMidi"), resource->getString("MenuCategoryOption")};
}

juce::Array<int> ApplicationMenuManager::getMenuItems(int menuIndex)
{
    const auto* debugMode = x47390_application::DebugModeModel::getInstance();
    switch (menuIndex)
    {
        case 0:
        {
            // A 0 entry becomes a separator; developer mode adds Save Preset, and Exit always
            // closes the list.
            juce::Array<int> items{cmdNew, cmdOpen, cmdSave, cmdSaveAs, 0, cmdLoadProgram, cmdSaveProgram, 0,
                                   cmdLoadTuning, cmdSaveTuning, 0, cmdImportTuningWindow, cmdExportTuning, 0,
                                   cmdImportPresetFile};
            if (debugMode->isDeveloperMode)
                items.addArray(juce::Array<int>{0, cmdSavePreset});
            // No application menu on Linux: Quit closes the File menu, where users look for it.
            items.addArray(juce::Array<int>{0, cmdExit});
            return items;
        }
        case 1: return {cmdUndo, cmdRedo, 0, cmdCut, cmdCopy, cmdPaste, cmdClear};
        case 2:
            // The tuning transfers and Receive User Env have commands but no item in this menu.
            return {cmdReceiveLibrary, cmdWriteLibrary, 0, cmdReceiveProgram, cmdWriteProgram, 0,
                    cmdReceiveUserData, cmdWriteUserData};
        case 3:
        {
            // The debug window item appears only in debug mode, after a separator.
            juce::Array<int> items{cmdOpenPresetWindow, 0, cmdPreferences, 0, cmdAbout, 0, cmdInitialise};
            if (debugMode->isDebugMode)
                items.addArray(juce::Array<int>{0, cmdOpenDebugWindow});
            return items;
        }
        default: return {};
    }
}

juce::PopupMenu ApplicationMenuManager::getMenuForIndex(int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    // Each item reads its text, key press and active state from the command manager, so no state
    // is copied into the menu.
    for (const auto item : getMenuItems(menuIndex))
    {
        if (item == 0)
            menu.addSeparator();
        else
            menu.addCommandItem(&commandManager, item);
    }
    menu.setLookAndFeel(&lookAndFeel);
    return menu;
}

// Command items are run through the command manager, so a selection needs nothing here.
void ApplicationMenuManager::menuItemSelected(int, int) {}

void ApplicationMenuManager::selectedProgramStatusChanged() { commandManager.commandStatusChanged(); }

void ApplicationMenuManager::modalDialogStateChanged() { commandManager.commandStatusChanged(); }

void ApplicationMenuManager::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Only the undo manager's broadcasts refresh the command states; once it is gone, no source
    // matches.
    if (source == application::ApplicationUndoManager::getInstanceWithoutCreating())
        commandManager.commandStatusChanged();
}
} // namespace x47390_menu
