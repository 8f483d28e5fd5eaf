/*
 * Sorts dropped paths by their extension, ignoring case, and sends the first recognised one to the
 * matching shell operation. Both the interest test and the drop do nothing while a modal dialog is
 * open, so a drop cannot act behind a dialog.
 */
#include "ui/programs/LibraryFileDrop.h"

#include "files/FileExtensionChecker.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/ShellServices.h"

namespace ui
{
namespace
{
enum class DropKind
{
    none,
    library,
    program,
    preset
};

// Only the extension of the path string is compared; the file is not opened, so its contents play
// no part in the choice.
DropKind kindOf(const juce::String& path)
{
    const auto extension = juce::File(path).getFileExtension();
    if (extension.equalsIgnoreCase(file::FileExtension::library))
        return DropKind::library;
    if (extension.equalsIgnoreCase(file::FileExtension::program))
        return DropKind::program;
    if (extension.equalsIgnoreCase(file::FileExtension::preset))
        return DropKind::preset;
    return DropKind::none;
}

// An operation with no handler set is skipped without a word.
void request(const std::function<void(const juce::File&)>& operation, const juce::String& path)
{
    if (operation)
        operation(juce::File(path));
}
} // namespace

bool isInterestedInLibraryFileDrag(const juce::StringArray& files)
{
    if (ModalDialogState::getInstance()->isModalDialogOpen())
        return false;
    // One recognised path is enough to accept the whole drag, even when the other files are of no
    // known kind.
    for (const auto& path : files)
        if (kindOf(path) != DropKind::none)
            return true;
    return false;
}

void handleLibraryFileDrop(const juce::StringArray& files)
{
    if (ModalDialogState::getInstance()->isModalDialogOpen())
        return;
    auto& shell = ShellServices::get();
    // Each recognised case returns, so only the first recognised file acts. With a program file
    // followed by a library file, the program is loaded and the library is ignored. Unrecognised
    // paths before it are passed over.
    for (const auto& path : files)
    {
        switch (kindOf(path))
        {
            case DropKind::library: request(shell.openLibraryFile, path); return;
            case DropKind::program: request(shell.loadProgramFileIntoSelection, path); return;
            case DropKind::preset: request(shell.importPresetFile, path); return;
            case DropKind::none: break;
        }
    }
}
} // namespace ui
