/*
 * Fills the hooks that lower layers leave open with code from the layers above. The preset file
 * manager gets its preferences folder and a way to put off its reading. The shell services get the
 * menu manager's commands and menu bar, plus the file, tuning-import and clipboard operations.
 * Every hook is a function object, so what it reaches is looked up only when it is called.
 */
#include "app/LayerConnections.h"

#include "app/ApplicationMenuManager.h"
#include "app/CJQZClipboard.h"
#include "app/DocumentOperations.h"
#include "files/PresetFileManager.h"
#include "midi/MidiCommunicationManager.h"
#include "settings/PreferencesData.h"
#include "ui/dialogs/MidiCommunicationDialog.h"
#include "ui/kit/ShellServices.h"
#include "ui/programs/SelectedProgramStatus.h"
#include "ui/shell/MainWindowManager.h"

namespace x47390_application
{
namespace
{
x47390_menu::ApplicationMenuManager& menuManager() { return *x47390_menu::ApplicationMenuManager::getInstance(); }
} // namespace

void connectLayers()
{
    x47390_midi::MidiCommunicationManager::connectCurrentData();
    ui::SelectedProgramStatus::connectCurrentProgram();
    midi::MidiCommunicationDialog::connectToManager();
    x47390_file::PresetFileManager::preferencesFolder = []
    {
        // The preferences singleton is made before its folder is read; the returned pointer is not
        // used.
        x47390_preferences::PreferencesData::getInstance();
        return x47390_preferences::PreferencesData::getPreferencesFolder();
    };
    // The read of the preset libraries takes cores that the window's first drawing wants.
    x47390_file::PresetFileManager::deferReading = [](std::function<void()> begin)
    {
        // Asked without creating, so this hook never makes the window manager; with none yet, the
        // reading begins at once.
        if (auto* windows = x47390_ui::MainWindowManager::getInstanceWithoutCreating())
            windows->callAfterFirstPaint(std::move(begin));
        else
            begin();
    };

    auto& shell = ui::ShellServices::get();
    // menuManager() runs inside each lambda, so the shell can be wired before the menu manager
    // exists.
    shell.commandManager = []() -> juce::ApplicationCommandManager& { return menuManager().getCommandManager(); };
    shell.commandTarget = []() -> juce::ApplicationCommandTarget* { return &menuManager().getCommands(); };
    shell.menuBar = []() -> juce::MenuBarModel* { return &menuManager(); };
    shell.openLibraryFile = openLibraryFileChecked;
    shell.loadProgramFileIntoSelection = loadProgramFileIntoSelection;
    shell.importPresetFile = importPresetFileChecked;
    shell.loadUserUnitFile = loadUserUnitFile;
    shell.importScalaTuning = [] { x47390_menu::ApplicationMenuCommands().importScalaTuning(); };
    shell.importScalaKeyboardMap = [] { x47390_menu::ApplicationMenuCommands().importScalaKeyboardMap(); };
    shell.copyProgram = [](const x47390_data::ProgramData& program) { CJQZClipboard().copyProgram(program); };
}
} // namespace x47390_application
