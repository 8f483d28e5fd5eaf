#include "app/CommandLineProcessor.h"

#include "app/ApplicationStartupProcess.h"
#include "app/DocumentOperations.h"
#include "app/ErrorMessages.h"
#include "files/FileExtensionChecker.h"
#include "files/FileReader.h"
#include "platform/system/RegularFileInputStream.h"
#include "ui/dialogs/ModalDialogState.h"

#include <functional>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

namespace x47390_application
{
CommandLineProcessor::CommandLineProcessor(ApplicationStartupProcess& startupProcess) : startup(startupProcess) {}

juce::StringArray CommandLineProcessor::splitCommandLine(const juce::String& commandLine)
{
    juce::StringArray arguments;
    juce::String current;
    bool quoted = false;
    for (auto p = commandLine.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quoted)
        {
            if (c == '"' && *p == '"')
            {
                current += p.getAndAdvance(); // a doubled quote stands for one
            }
            else if (c == '"')
            {
                arguments.add(current);
                current.clear();
                quoted = false;
            }
            else
            {
                current += c;
            }
        }
        else if (c == '"')
        {
            quoted = true;
        }
        else if (c == ' ')
        {
            arguments.add(current);
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    if (current.isNotEmpty())
        arguments.add(current);
    return arguments;
}

juce::String CommandLineProcessor::getExtension(const juce::String& path)
{
    const int dot = path.lastIndexOfChar('.');
    return dot > path.lastIndexOfChar('/') ? path.substring(dot) : juce::String();
}

juce::String CommandLineProcessor::makeCommandLine(const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::StringArray parts;
    for (auto argument : arguments)
    {
        // The running instance has another working folder: relative file names must not reach it.
        if (argument.isNotEmpty() && !argument.startsWithChar('-'))
            argument = workingFolder.getChildFile(argument).getFullPathName();
        // Quoted, a blank stays in the argument; a quote in it is doubled.
        // (String::quoted adds no quote where the text already has one.)
        parts.add(argument.containsAnyOf(" \"") ? "\"" + argument.replace("\"", "\"\"") + "\"" : argument);
    }
    return parts.joinIntoString(" ");
}

CommandLineProcessor::FileArgument CommandLineProcessor::findFileArgument(const juce::StringArray& arguments)
{
    using Kind = FileArgument::Kind;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument.startsWith("-NS"))
        {
            ++i; // the option's value is never a file
            continue;
        }
        if (argument.startsWithChar('-'))
            continue;

        const auto extension = getExtension(argument);
        for (const auto& [known, kind] : {std::pair{file::FileExtension::library, Kind::library},
                                          std::pair{file::FileExtension::program, Kind::program},
                                          std::pair{file::FileExtension::preset, Kind::preset}})
            if (extension.equalsIgnoreCase(known))
                return {kind, argument};
    }
    return {};
}

juce::StringArray CommandLineProcessor::findUnknownOptions(const juce::StringArray& arguments)
{
    juce::StringArray unknown;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument.startsWith("-NS"))
            ++i;
        else if (argument.startsWithChar('-') && argument != "--help" && argument != "-h" && argument != "--version")
            unknown.add(argument);
    }
    return unknown;
}

void CommandLineProcessor::process(const juce::String& commandLine)
{
    if (ui::ModalDialogState::getInstance()->isModalDialogOpen())
        return;

    const auto argument = findFileArgument(splitCommandLine(commandLine));
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(argument.path);
    // A name typed on a command line may well be wrong: say so, rather than that the file is damaged.
    // Only a regular file is opened: a FIFO would never let the program go on.
    const auto open = [&file](const std::function<int()>& operation)
    {
        if (const int result = platform::isReadableRegularFile(file) ? operation() : file::ReadError::openFile;
            result != 0)
            showReadErrorMessage(result);
    };
    switch (argument.kind)
    {
    case FileArgument::Kind::library:
        startup.openedFromCommandLine = true;
        if (confirmDiscardChanges() == 0)
            open([&file] { return openLibraryFile(file); });
        break;
    case FileArgument::Kind::program:
        startup.openedFromCommandLine = true;
        if (const int index = getSelectedProgramIndex(); index >= 0)
            open([&file, index] { return loadProgramFile(file, index); });
        break;
    case FileArgument::Kind::preset:
        // The import says itself why it could not be done.
        open(
            [&file]
            {
                importPresetFileChecked(file);
                return 0;
            });
        break;
    case FileArgument::Kind::none:
        break;
    }
}

HandedOverCommandLines::HandedOverCommandLines(ApplicationStartupProcess& startupProcess) : startup(startupProcess) {}

HandedOverCommandLines::~HandedOverCommandLines()
{
    cancelPendingUpdate();
    if (auto* state = ui::ModalDialogState::getInstanceWithoutCreating(); state != nullptr && observing)
        state->removeListener(this);
}

juce::String HandedOverCommandLines::take(const juce::String& commandLine)
{
    if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        return "it is ending";
    if (waiting.size() >= maximumWaiting)
        return "too many files wait to be opened";
    waiting.push_back(commandLine);
    // Listed only now: the dialog state is made in its place among the program's objects at start-up.
    if (!std::exchange(observing, true))
        ui::ModalDialogState::getInstance()->addListener(this);
    // Not at once: the caller may be in the middle of something, and opening a file may run a dialog.
    triggerAsyncUpdate();
    return {};
}

void HandedOverCommandLines::openWaiting()
{
    // A line opened here may run a dialog, whose end comes back here: the lines stay in order.
    if (opening)
        return;
    const juce::ScopedValueSetter<bool> busy(opening, true);
    while (!waiting.empty() && !juce::MessageManager::getInstance()->hasStopMessageBeenSent())
    {
        // The dialog state tells when it changes; a window of the toolkit's own that is modal without it (the
        // tuning's) tells through its end.
        if (ui::ModalDialogState::getInstance()->isModalDialogOpen())
            return;
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            juce::ModalComponentManager::getInstance()->attachCallback(
                modal, juce::ModalCallbackFunction::create(
                           [this, stillThere = std::weak_ptr<bool>(alive)](int)
                           {
                               if (!stillThere.expired())
                                   triggerAsyncUpdate();
                           }));
            return;
        }
        const auto commandLine = waiting.front();
        waiting.pop_front();
        CommandLineProcessor(startup).process(commandLine);
    }
}
} // namespace x47390_application
