/*
 * Checks the application's menu commands through the ApplicationMenuManager singleton: the command
 * table with its names, categories and default keys, the enabled rules, the menus built from the
 * commands, key presses, and the change notices that make menus and buttons look again. The
 * helpers below read command info and menu items straight from the manager, so every check sees
 * the rules as they stand at that moment. The CommandTest fixture supplies the state changes
 * (selectPrograms, editLibrary, answerDialog) and records what commands opened (dialogs, choosers,
 * quitRequests). An open modal dialog disables every command and makes performing one do nothing.
 */
#include "app/ApplicationMenuCommands.h"
#include "app/ApplicationMenuManager.h"
#include "data/ApplicationUndoManager.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CJQZResource.h"
#include "settings/DebugModeModel.h"
#include "tests/app/CommandTestSupport.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/shell/MainWindowKeys.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"

#include <map>

using namespace x47390_menu;
using commandtest::CommandTest;

namespace
{
// Every helper and test goes through this one instance, so the commands, menus and key mappings
// checked are the ones the application uses.
ApplicationMenuManager& manager() { return *ApplicationMenuManager::getInstance(); }

// The commands object fills in the info for ids it knows; for any other id the fields keep their
// constructed values, which is why an unknown id reads back with an empty short name.
juce::ApplicationCommandInfo infoOf(int id)
{
    juce::ApplicationCommandInfo info(id);
    manager().getCommands().getCommandInfo(id, info);
    return info;
}

// The flag is read fresh on each call, so a check made right after a state change sees the new
// rule without any refresh.
bool enabled(int id) { return (infoOf(id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }

// What the menu shows: command identifiers in order, 0 for a separator.
juce::Array<int> menuEntries(int index)
{
    juce::Array<int> entries;
    // An index past the last menu yields an empty menu, which the menu test uses for index 4.
    const auto menu = manager().getMenuForIndex(index, {});
    // The iterator is built without recursion, so only top-level items are listed.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            entries.add(0);
        else
        {
            // Each non-separator item must be bound to the manager's command manager, so its text
            // and enabled state come from the command's own info rather than being set on the
            // item.
            EXPECT_EQ(item.commandManager, &manager().getCommandManager());
            entries.add(item.itemID);
        }
    }
    return entries;
}

// Separators are skipped here, so positions count commands only: the File menu's 17 entries give
// 12 states.
juce::Array<bool> menuEnabledStates(int index)
{
    juce::Array<bool> states;
    const auto menu = manager().getMenuForIndex(index, {});
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator)
            states.add(it.getItem().isEnabled);
    return states;
}

// Counts only command-list-changed notices; invocations are ignored.
struct Listener : juce::ApplicationCommandManagerListener
{
    int changes = 0;
    void applicationCommandInvoked(const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    // The refresh test resets this before each change and waits for it to rise above zero.
    void applicationCommandListChanged() override { ++changes; }
};
} // namespace

TEST_F(CommandTest, EveryCommandHasItsNameCategoryAndKeyPress)
{
    // A keyCode of 0 means the command has no default key; shift adds the shift modifier to the
    // command modifier.
    struct Row
    {
        int id;
        const char* key;
        const char* category;
        int keyCode;
        bool shift;
    };
    // Row 36 has no resource key: its name is the fixed text "Open Debug Window". Fifteen rows
    // carry a key code, the same count the window-keys test expects.
    const Row rows[] = {
        {1, "MenuFileNew", "File", 'n', false},
        {2, "MenuFileOpen", "File", 'o', false},
        {3, "MenuFileSave", "File", 's', false},
        {4, "MenuFileSaveAs", "File", 's', true},
        {5, "MenuFileLoadProgram", "File", 0, false},
        {6, "MenuFileSaveProgram", "File", 0, false},
        {7, "MenuFileLoadTuning", "File", 0, false},
        {8, "MenuFileSaveTuning", "File", 0, false},
        {9, "MenuFileImportTuningWindow", "File", 0, false},
        {10, "MenuFileImportTuning", "File", 0, false},
        {11, "MenuFileImportTuningMap", "File", 0, false},
        {12, "MenuFileExportTuning", "File", 0, false},
        {13, "MenuFileImportPresetFile", "File", 0, false},
        {14, "MenuFileImportVoicingEditorFile", "File", 0, false},
        {15, "MenuFileSavePreset", "File", 0, false},
        {16, "MenuFileExit", "File", 'q', false},
        {17, "MenuFileTuningTemplate", "File", 0, false},
        {18, "MenuEditUndo", "Edit", 'z', false},
        {19, "MenuEditRedo", "Edit", 'z', true},
        {20, "MenuEditCut", "Edit", 'x', false},
        {21, "MenuEditCopy", "Edit", 'c', false},
        {22, "MenuEditPaste", "Edit", 'v', false},
        {23, "MenuEditClear", "Edit", 'k', false},
        {24, "MenuEditProgramTuning", "Edit", 0, false},
        {25, "MenuMidiReceiveLibrary", "MIDI", 'l', false},
        {26, "MenuMidiWriteLibrary", "MIDI", 't', false},
        {27, "MenuMidiReceiveProgram", "MIDI", 0, false},
        {28, "MenuMidiWriteProgram", "MIDI", 0, false},
        {29, "MenuMidiReceiveTuning", "MIDI", 0, false},
        {30, "MenuMidiWriteTuning", "MIDI", 0, false},
        {31, "MenuMidiTransCurrentTuning", "MIDI", 0, false},
        {32, "MenuOptionPreferences", "Option", ',', false},
        {33, "MenuOptionOpenPresetWindow", "Option", 'p', false},
        {34, "MenuOptionAbout", "Option", 0, false},
        {35, "MenuOptionInit", "Option", 0, false},
        {36, nullptr, "Option", 0, false},
        {37, "MenuMidiReceiveUserEnv", "MIDI", 0, false},
        {38, "MenuMidiReceiveUserData", "MIDI", 0, false},
        {39, "MenuMidiWriteUserData", "MIDI", 0, false},
    };

    juce::Array<juce::CommandID> all;
    manager().getCommands().getAllCommands(all);
    // The commands must be exactly ids 1 to 39, listed in ascending order with none missing.
    ASSERT_EQ(all.size(), 39);
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(all[i], i + 1);

    auto* resource = CJQZResource::getInstance();
    for (const auto& row : rows)
    {
        const auto info = infoOf(row.id);
        // A missing resource key would give an empty name, which the next check catches before
        // comparing.
        const auto name = row.key != nullptr ? resource->getString(row.key) : juce::String("Open Debug Window");
        EXPECT_TRUE(name.isNotEmpty()) << row.id;
        EXPECT_EQ(info.shortName, name) << row.id;
        EXPECT_EQ(info.categoryName, row.category) << row.id;
        EXPECT_TRUE(info.description.isEmpty()) << row.id;
        if (row.keyCode == 0)
        {
            EXPECT_TRUE(info.defaultKeypresses.isEmpty()) << row.id;
            continue;
        }
        ASSERT_EQ(info.defaultKeypresses.size(), 1) << row.id;
        // For Save As (row 4) this gives commandModifier plus shiftModifier with 's'; Redo (row
        // 19) is 'z' with the same pair.
        const auto modifiers = juce::ModifierKeys::commandModifier | (row.shift ? juce::ModifierKeys::shiftModifier : 0);
        EXPECT_EQ(info.defaultKeypresses[0], juce::KeyPress(row.keyCode, modifiers, 0)) << row.id;

        // The key mappings the main window listens to turn the key press into the command.
        EXPECT_EQ(manager().getCommandManager().getKeyMappings()->findCommandForKeyPress(info.defaultKeypresses[0]),
                  row.id);
    }
}

TEST_F(CommandTest, IdentifiersOutsideTheTableAreNotHandled)
{
    auto& commands = manager().getCommands();
    // 0, 40 and -1 all fall outside 1 to 39; perform must report false, fill in no name and open
    // no dialog.
    for (int id : {0, 40, -1})
    {
        EXPECT_FALSE(commands.perform(juce::ApplicationCommandTarget::InvocationInfo(id))) << id;
        juce::ApplicationCommandInfo info(id);
        commands.getCommandInfo(id, info);
        EXPECT_TRUE(info.shortName.isEmpty()) << id;
    }
    EXPECT_TRUE(dialogs.empty());
}

// Every rule against every state that can change it: tab, program selection, the tab's own list selection,
// the modal-dialog state and the undo history.
TEST_F(CommandTest, EnabledRuleMatrix)
{
    auto* undoManager = application::ApplicationUndoManager::getInstance();
    // Six tabs times three program counts, two list states, three undo states and two modal states
    // give 216 combinations, each checking all 39 commands.
    for (int tab = 0; tab <= 5; ++tab)
        for (int programs : {0, 1, 2})
            for (bool listRow : {false, true})
                for (int undoState : {0, 1, 2}) // nothing, something to undo, something to redo
                    for (bool modal : {false, true})
                    {
                        ui::SelectedTabStatus::getInstance()->setTab(tab, {});
                        std::vector<int> rows;
                        // Rows 0, 3 and so on are spaced apart, so the selection is never a
                        // contiguous run.
                        for (int r = 0; r < programs; ++r)
                            rows.push_back(r * 3);
                        selectPrograms(rows);
                        const std::vector<int> listRows = listRow ? std::vector<int>{2} : std::vector<int>{};
                        // Only the current tab's list status gets the row; the other three are
                        // cleared, so an earlier pass's selection cannot switch on Clear.
                        ui::SelectedUserOscStatus::getInstance()->setSelection(tab == 1 ? listRows : std::vector<int>{});
                        ui::SelectedUserModFXStatus::getInstance()->setSelection(tab == 2 ? listRows
                                                                                           : std::vector<int>{});
                        ui::SelectedUserDelFXStatus::getInstance()->setSelection(tab == 3 ? listRows
                                                                                           : std::vector<int>{});
                        ui::SelectedUserRevFXStatus::getInstance()->setSelection(tab == 4 ? listRows
                                                                                           : std::vector<int>{});
                        // Clearing, then editing once, leaves one step to undo; undoing that step
                        // leaves only a redo.
                        undoManager->clearUndoHistory();
                        if (undoState > 0)
                            editLibrary();
                        if (undoState == 2)
                            undoManager->undo();
                        // The modal state is set last, so the expected values below only need to
                        // mask everything with !modal.
                        ui::ModalDialogState::getInstance()->setModalDialogOpen(modal);

                        const bool canUndo = undoState == 1;
                        const bool canRedo = undoState == 2;
                        // Tab 0 counts selected programs, tabs 1 to 4 count the list row, and tab
                        // 5 never has rows, so Clear is always off there. Example: tab 3, two
                        // programs, a list row gives 1, so Clear is on while Load Program stays
                        // off because programs is not 1.
                        const int tabRows = tab == 0 ? programs : (tab <= 4 && listRow ? 1 : 0);
                        std::map<int, bool> expected;
                        // Commands without a rule below are expected enabled in every state that
                        // is not modal.
                        for (int id = 1; id <= 39; ++id)
                            expected[id] = true;
                        expected[cmdLoadProgram] = expected[cmdSaveProgram] = expected[cmdProgramTuning] =
                            programs == 1;
                        expected[cmdReceiveProgram] = expected[cmdWriteProgram] = programs > 0;
                        expected[cmdUndo] = canUndo;
                        expected[cmdRedo] = canRedo;
                        // Cut, Copy and Paste need the program tab and exactly one selected
                        // program.
                        expected[cmdCut] = expected[cmdCopy] = expected[cmdPaste] = tab == 0 && programs == 1;
                        expected[cmdClear] = tabRows > 0;

                        // ASSERT stops at the first mismatch, and the message names the whole
                        // state that caused it.
                        for (int id = 1; id <= 39; ++id)
                            ASSERT_EQ(enabled(id), expected[id] && !modal)
                                << "command " << id << ", tab " << tab << ", programs " << programs << ", list row "
                                << listRow << ", undo state " << undoState << ", modal " << modal;
                    }
}

TEST_F(CommandTest, APerformDuringAModalDialogIsSwallowed)
{
    // The edit gives Undo something to do and makes New and Exit ask the discard question if they
    // were allowed to run.
    editLibrary();
    ui::ModalDialogState::getInstance()->setModalDialogOpen(true);
    for (int id : {cmdNew, cmdOpen, cmdExit, cmdPreferences, cmdUndo})
        EXPECT_TRUE(manager().getCommands().perform(juce::ApplicationCommandTarget::InvocationInfo(id))) << id;
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(choosers.empty());
    EXPECT_EQ(quitRequests, 0);
    EXPECT_TRUE(isEdited());
    // The program still has the edited name, so Undo did not run either.
    EXPECT_EQ(library().getProgramData(0).getName(), commandtest::storedName("Edited"));
}

// A command that refuses (Exit answered with Cancel) reports false, yet reaching it through the command
// manager, as menus and key presses do, must not set off the toolkit's assertion about targets that claim
// commands they cannot perform.
TEST_F(CommandTest, ARefusedCommandTripsNoToolkitAssertion)
{
    // The edit makes Exit ask the discard question; answering 0 cancels it.
    editLibrary();
    answerDialog(0);
    EXPECT_FALSE(manager().getCommands().perform(juce::ApplicationCommandTarget::InvocationInfo(cmdExit)));

    juce::String reported;
    {
        // Standard error is captured while Exit is reached three ways: a synchronous invoke, an
        // asynchronous one run by draining the message loop, and its key press.
        commandtest::StandardErrorCapture capture;
        // Each way asks the question again, so each needs its own queued answer.
        answerDialog(0);
        manager().getCommandManager().invokeDirectly(cmdExit, false);
        answerDialog(0);
        manager().getCommandManager().invokeDirectly(cmdExit, true);
        testsupport::drainMessageLoop();
        answerDialog(0);
        const juce::KeyPress quitKey('q', juce::ModifierKeys::commandModifier, 0);
        juce::Component focus;
        manager().getCommandManager().getKeyMappings()->keyPressed(quitKey, &focus);
        reported = capture.text();
    }
    // The direct perform above plus the three invocations in the capture make four questions.
    EXPECT_EQ(dialogs.size(), 4u) << "each invocation asked the discard question";
    EXPECT_EQ(quitRequests, 0);
    EXPECT_FALSE(reported.contains("JUCE Assertion failure")) << reported;

#if JUCE_DEBUG
    // The capture does see the assertion when the commands object itself is the first target.
    juce::ApplicationCommandManager bare;
    // With the commands object itself as the first target, the command manager calls it directly,
    // and a false result from perform triggers the toolkit's assertion.
    bare.registerAllCommandsForTarget(&manager().getCommands());
    bare.setFirstCommandTarget(&manager().getCommands());
    {
        commandtest::StandardErrorCapture capture;
        answerDialog(0);
        bare.invokeDirectly(cmdExit, false);
        reported = capture.text();
    }
    // The first target is cleared before the commands object leaves this manager's hands.
    bare.setFirstCommandTarget(nullptr);
    EXPECT_TRUE(reported.contains("JUCE Assertion failure")) << reported;
#endif
}

TEST_F(CommandTest, MenusListTheirCommandsAndTheMarkerFilesAddTheirItems)
{
    auto* resource = CJQZResource::getInstance();
    // The four menu titles come from the resource strings, in File, Edit, MIDI, Option order.
    EXPECT_EQ(manager().getMenuBarNames(),
              (juce::StringArray{resource->getString("MenuCategoryFile"), resource->getString("MenuCategoryEdit"),
                                 resource->getString("MenuCategoryMidi"), resource->getString("MenuCategoryOption")}));

    // 0 marks a separator. Commands 10, 11, 14, 15 and 17 are not in the default File menu.
    const juce::Array<int> file{1, 2, 3, 4, 0, 5, 6, 0, 7, 8, 0, 9, 12, 0, 13, 0, 16}; // Exit last
    const juce::Array<int> edit{18, 19, 0, 20, 21, 22, 23};
    const juce::Array<int> midi{25, 26, 0, 27, 28, 0, 38, 39};
    const juce::Array<int> option{33, 0, 32, 0, 34, 0, 35};
    EXPECT_EQ(menuEntries(0), file);
    EXPECT_EQ(menuEntries(1), edit);
    EXPECT_EQ(menuEntries(2), midi);
    EXPECT_EQ(menuEntries(3), option);
    // There are exactly four menus; a fifth index builds nothing.
    EXPECT_TRUE(menuEntries(4).isEmpty());

    auto* debugMode = x47390_application::DebugModeModel::getInstance();
    // Menus are rebuilt on each call, so setting the flag directly changes the next build: Save
    // Preset (15) and a separator go in before Exit.
    debugMode->isDeveloperMode = true;
    const juce::Array<int> fileWithPreset{1, 2, 3, 4, 0, 5, 6, 0, 7, 8, 0, 9, 12, 0, 13, 0, 15, 0, 16};
    EXPECT_EQ(menuEntries(0), fileWithPreset);
    EXPECT_EQ(menuEntries(3), option) << "the developer marker only adds Save Preset";

    debugMode->isDeveloperMode = false;
    // Debug mode appends a separator and Open Debug Window (36) to the end of the Option menu and
    // leaves File as it was.
    debugMode->isDebugMode = true;
    auto optionWithDebug = option;
    optionWithDebug.addArray(juce::Array<int>{0, 36});
    EXPECT_EQ(menuEntries(3), optionWithDebug);
    EXPECT_EQ(menuEntries(0), file);

    // Items show the commands' own names.
    const auto menu = manager().getMenuForIndex(3, {});
    juce::PopupMenu::MenuItemIterator it(menu);
    // The first Option item is command 33, whose text must equal its resource string.
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().text, resource->getString("MenuOptionOpenPresetWindow"));
}

TEST_F(CommandTest, MenuItemsFollowTheEnabledRulesWhenBuilt)
{
    // Two selected programs turn off Load and Save Program in File (the fifth and sixth states)
    // and Cut, Copy and Paste in Edit, while Clear only needs a non-empty selection.
    selectPrograms({1, 2});
    ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
    EXPECT_EQ(menuEnabledStates(0),
              (juce::Array<bool>{true, true, true, true, false, false, true, true, true, true, true, true}));
    EXPECT_EQ(menuEnabledStates(1), (juce::Array<bool>{false, false, false, false, false, true}));

    ui::ModalDialogState::getInstance()->setModalDialogOpen(true);
    // With a modal dialog open, not one item in any of the four menus is enabled.
    for (int index = 0; index < 4; ++index)
        EXPECT_FALSE(menuEnabledStates(index).contains(true)) << index;
    ui::ModalDialogState::getInstance()->setModalDialogOpen(false);

    // After an edit Undo (Edit's first item) is enabled; after undoing, it is off and Redo (the
    // second) is on.
    editLibrary();
    EXPECT_EQ(menuEnabledStates(1)[0], true);
    application::ApplicationUndoManager::getInstance()->undo();
    EXPECT_EQ(menuEnabledStates(1)[0], false);
    EXPECT_EQ(menuEnabledStates(1)[1], true);
}

// Selection, undo and modal changes each make the command manager tell its listeners (the menu bar and the
// command buttons) to look again.
TEST_F(CommandTest, SelectionUndoAndModalChangesRefreshTheCommands)
{
    Listener listener;
    manager().getCommandManager().addListener(&listener);
    // Each entry is one kind of change that must lead to a command-list-changed notice.
    const std::function<void()> changes[] = {
        [] { selectPrograms({3, 4}); },
        [] { editLibrary(); },
        [] { application::ApplicationUndoManager::getInstance()->undo(); },
        [] { ui::ModalDialogState::getInstance()->setModalDialogOpen(true); },
        [] { ui::ModalDialogState::getInstance()->setModalDialogOpen(false); },
    };
    for (size_t i = 0; i < std::size(changes); ++i)
    {
        // Draining first lets notices left over from the previous change arrive before the count
        // is reset, so they cannot pass this step.
        testsupport::drainMessageLoop();
        listener.changes = 0;
        changes[i]();
        // The notice may only arrive through the message loop, so the loop runs until the listener
        // has counted one.
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return listener.changes > 0; })) << i;
    }
    // The listener is a local, so it is removed before it goes out of scope.
    manager().getCommandManager().removeListener(&listener);
}

TEST_F(CommandTest, KeyPressesReachTheCommands)
{
    // The edit makes New ask the discard question instead of clearing the library at once.
    editLibrary();
    juce::Component focus;
    auto* mappings = manager().getCommandManager().getKeyMappings();
    auto* resource = CJQZResource::getInstance();
    const int ctrl = juce::ModifierKeys::commandModifier;

    answerDialog(0); // the discard question of New, cancelled
    // keyPressed returns true because the key maps to a command, even though the question was
    // cancelled.
    EXPECT_TRUE(mappings->keyPressed(juce::KeyPress('n', ctrl, 0), &focus));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, resource->getString("FileDiscardCheckTitle"));

    // Command plus shift plus 's' is Save As, which opens a file chooser with the save-library
    // title.
    EXPECT_TRUE(mappings->keyPressed(juce::KeyPress('s', ctrl | juce::ModifierKeys::shiftModifier, 0), &focus));
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].request.title, resource->getString("FileSaveLibraryTitle"));

    // Command plus comma opens Preferences as a dialog.
    EXPECT_TRUE(mappings->keyPressed(juce::KeyPress(',', ctrl, 0), &focus));
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].title, resource->getString("PreferencesDialogTitle"));
}

// The main window takes its menu and tab keys before the commands see a key: none of them may be a command's key,
// and no command's key one of them.
TEST_F(CommandTest, TheWindowsMenuAndTabKeysAreNoCommandsKeys)
{
    const auto titles = manager().getMenuBarNames();
    auto* mappings = manager().getCommandManager().getKeyMappings();
    // Each default key counts once: 15 in all, one per command row with a key code in the table
    // test.
    int commandKeys = 0;
    for (int id = 1; id <= 39; ++id)
        for (const auto& key : mappings->getKeyPressesAssignedToCommand(id))
        {
            ++commandKeys;
            // Every command key must pass the main window's key check untouched, or the command
            // would never see it.
            EXPECT_EQ(ui::resolveMainWindowKey(key, titles).kind, ui::MainWindowKeyAction::none)
                << key.getTextDescription();
        }
    EXPECT_EQ(commandKeys, 15);

    // These window keys use the ctrl modifier itself, not the platform's command modifier.
    const int ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier,
              shift = juce::ModifierKeys::shiftModifier;
    juce::Array<juce::KeyPress> windowKeys{
        juce::KeyPress(juce::KeyPress::F10Key), juce::KeyPress(juce::KeyPress::tabKey, ctrl, 0),
        juce::KeyPress(juce::KeyPress::tabKey, ctrl | shift, 0), juce::KeyPress(juce::KeyPress::pageDownKey, ctrl, 0),
        juce::KeyPress(juce::KeyPress::pageUpKey, ctrl, 0)};
    // For each menu title, Alt plus the title's mnemonic character opens that menu.
    for (const auto& title : titles)
        windowKeys.add(juce::KeyPress(title[ui::findMenuMnemonic(title)], alt, 0));
    for (const auto& key : windowKeys)
    {
        // Each window key must be taken by the window and must map to no command.
        EXPECT_NE(ui::resolveMainWindowKey(key, titles).kind, ui::MainWindowKeyAction::none)
            << key.getTextDescription();
        EXPECT_EQ(mappings->findCommandForKeyPress(key), 0) << key.getTextDescription();
    }
}
