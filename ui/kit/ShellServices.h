#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace x47390_data
{
class ProgramData;
}

namespace ui
{
// What the windows ask of the application shell, which connects it at start-up: its commands (for the menu bar, keys
// and command buttons, and as the last target of the windows' command chain) and the file operations that drops and
// buttons start. Until then a command button finds no command and a request does nothing.
struct ShellServices
{
    std::function<juce::ApplicationCommandManager&()> commandManager;
    std::function<juce::ApplicationCommandTarget*()> commandTarget;
    std::function<juce::MenuBarModel*()> menuBar;

    std::function<void(const juce::File&)> openLibraryFile;
    std::function<void(const juce::File&)> loadProgramFileIntoSelection;
    std::function<void(const juce::File&)> importPresetFile;
    std::function<void(const juce::File& file, int slotIndex, int unitKindCode)> loadUserUnitFile;
    std::function<void()> importScalaTuning;
    std::function<void()> importScalaKeyboardMap;
    // A program onto the program clipboard, for Paste in the program table.
    std::function<void(const x47390_data::ProgramData&)> copyProgram;

    static ShellServices& get();

    // The shell's command manager; until it is connected, one that knows no commands.
    static juce::ApplicationCommandManager& getCommandManager();
    static juce::ApplicationCommandTarget* getCommandTarget();
    // Gives a window the commands' keys: a key that its focused component does not take reaches the commands, as
    // in every window of the program.
    static void addCommandKeys(juce::Component& window);
};

// A command target with no commands of its own: a page or window hands every command on to the shell's.
class ShellCommandForwarder : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return ShellServices::getCommandTarget(); }
    void getAllCommands(juce::Array<juce::CommandID>&) override {}
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform(const InvocationInfo&) override { return false; }
};
} // namespace ui
