#pragma once

#include "ui/dialogs/ModalDialogState.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <memory>

namespace x47390_application
{
class ApplicationStartupProcess;

// Opens the first library, program or preset file named on a command line: the program's own at
// start-up and those a later start hands over. A library or program file marks the start-up process,
// which then skips the automatic receive. Nothing is opened while a modal dialog is open.
class CommandLineProcessor
{
public:
    explicit CommandLineProcessor(ApplicationStartupProcess& startupProcess);
    virtual ~CommandLineProcessor() = default;

    // Message thread.
    void process(const juce::String& commandLine);

    // Splits at blanks; a double-quoted stretch (quotes dropped) is one argument and ends it; in it, two
    // double quotes in a row stand for one. Empty arguments between two blanks are kept.
    static juce::StringArray splitCommandLine(const juce::String& commandLine);

    // The text from the last "." behind the last "/", dot included; empty when there is none.
    static juce::String getExtension(const juce::String& path);

    // The file a split command line names: the first argument with the extension of a library, a program or
    // a preset file. Arguments starting with "-" are options, and the one after an option starting with
    // "-NS" is its value.
    struct FileArgument
    {
        enum class Kind
        {
            none,
            library,
            program,
            preset
        };
        Kind kind = Kind::none;
        juce::String path;
    };
    static FileArgument findFileArgument(const juce::StringArray& arguments);

    // The arguments starting with "-" that are neither the start's own options ("--help", "-h", "--version")
    // nor "-NS" options, which findFileArgument skips with their values.
    static juce::StringArray findUnknownOptions(const juce::StringArray& arguments);

    // The command line of this process's arguments, as the first start processes it and a later start
    // hands it over: file arguments made absolute from the given folder, arguments holding a blank or a
    // double quote quoted, so that splitting gives each back whole.
    static juce::String makeCommandLine(const juce::StringArray& arguments, const juce::File& workingFolder);

private:
    ApplicationStartupProcess& startup;
};

// The command lines later starts hand over, opened in the order they came. One that comes while a dialog, a file
// chooser or a transfer waits for its answer is kept and opened once none does. Message thread.
class HandedOverCommandLines : private ui::ModalDialogStateObserver, private juce::AsyncUpdater
{
public:
    explicit HandedOverCommandLines(ApplicationStartupProcess& startupProcess);
    ~HandedOverCommandLines() override;

    // Keeps the line to open it in a later turn of the event loop; why not when it cannot (empty when it took it).
    juce::String take(const juce::String& commandLine);

    size_t getNumWaiting() const noexcept { return waiting.size(); }

    // More lines than this waiting are refused.
    static constexpr size_t maximumWaiting = 64;

private:
    void modalDialogStateChanged() override { openWaiting(); }
    void handleAsyncUpdate() override { openWaiting(); }
    void openWaiting();

    ApplicationStartupProcess& startup;
    std::deque<juce::String> waiting;
    bool opening = false, observing = false;
    // Gone with this object: a modal window's end that comes after it finds it expired.
    const std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
} // namespace x47390_application
