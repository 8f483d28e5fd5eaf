/*
 * Runs a file-open or file-save request and returns the chosen files, or an empty array when the
 * request is cancelled. runFileChooser sends the request either to a script set through
 * setFileChooserScript or to a ToolkitChooser, which is a toolkit FileChooserDialogBox in the
 * program's dark colours, run in the program's modal loop. It then forces the extension and, when
 * saving over an existing file, asks before returning. The chooser object is kept for the whole
 * loop, so a declined question shows the same box again. runFileChooserInModalState wraps this in
 * the shared modal-dialog flag and restores the earlier value afterwards.
 */
#include "ui/FileChooserRunner.h"

#include "app/CJQZResource.h"
#include "files/FileExtensionChecker.h"
#include "platform/loop/EventLoop.h"
#include "ui/AlertDialogComponent.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/DialogKeyboard.h"
#include "ui/ModalDialogRunner.h"
#include "ui/ModalDialogState.h"

#include <memory>

namespace ui
{
namespace
{
// A function-local static, so setFileChooserScript and runFileChooser share one script, which
// exists empty before the first call.
FileChooserScript& script()
{
    static FileChooserScript instance;
    return instance;
}

// Only openSeveral allows several selections, so a save returns one file. The final 0 is reached
// only for a mode value outside the three enumerators.
int browserFlags(FileChooserRequest::Mode mode)
{
    switch (mode)
    {
        case FileChooserRequest::Mode::openOne:
            return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        case FileChooserRequest::Mode::openSeveral:
            return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                   | juce::FileBrowserComponent::canSelectMultipleItems;
        case FileChooserRequest::Mode::save:
            return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    }
    return 0;
}

// The application's look, completed with the colours of the chooser's parts, so that its texts stay readable
// on the dark panels of the program's other dialogs.
class ChooserLookAndFeel : public x47390_ui::DefaultLookAndFeel
{
public:
    // Background colour of the box, passed to it when ToolkitChooser builds it.
    static constexpr juce::uint32 panel = 0xff333333;

    ChooserLookAndFeel()
    {
        const std::pair<int, juce::uint32> colours[] = {
            {juce::FileChooserDialogBox::titleTextColourId, 0xffd3d3d3},
            {juce::ListBox::backgroundColourId, 0xff111111},
            {juce::ListBox::outlineColourId, 0xff666666},
            {juce::DirectoryContentsDisplayComponent::textColourId, 0xffd3d3d3},
            {juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff666666},
            {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xffffffff},
            {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, 0xff111111},
            {juce::FileBrowserComponent::currentPathBoxTextColourId, 0xffd3d3d3},
            {juce::FileBrowserComponent::currentPathBoxArrowColourId, 0xffd3d3d3},
            {juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xff111111},
            {juce::FileBrowserComponent::filenameBoxTextColourId, 0xffd3d3d3},
            {juce::CaretComponent::caretColourId, 0xffd3d3d3},
            {juce::ScrollBar::thumbColourId, 0xff666666},
        };
        for (const auto& [id, argb] : colours)
            setColour(id, juce::Colour(argb));
    }
};

// The toolkit's chooser box, kept over the whole request: after a declined overwrite question it opens
// again on the same folder and name.
class ToolkitChooser : private juce::FocusChangeListener
{
public:
    // Members are built in declaration order (filter, browser, box), each before the next one uses
    // it: the browser keeps a pointer to the filter and the box shows the browser.
    explicit ToolkitChooser(const FileChooserRequest& request)
        : filter(makeFilePattern(request.extensions), {}, {}),
          browser(browserFlags(request.mode), juce::File(), &filter, nullptr),
          box(request.title, {}, browser, false, juce::Colour(ChooserLookAndFeel::panel), nullptr)
    {
        box.setLookAndFeel(&lookAndFeel);
        // Registered here and removed in the destructor, so the desktop holds this listener only
        // while the chooser lives.
        juce::Desktop::getInstance().addFocusChangeListener(this);
        // The button Return presses wears the focus ring, as in the program's own dialogs.
        markDialogBody(box);
        // Walks the box's whole tree recursively, and the button registered for Return becomes the
        // dialog's default. The lambda calls itself through the std::function, which lives until
        // the constructor ends.
        std::function<void(juce::Component&)> markDefault = [&markDefault](juce::Component& component)
        {
            if (auto* button = dynamic_cast<juce::Button*>(&component);
                button != nullptr && button->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)))
                setDefaultButton(*button);
            for (auto* child : component.getChildren())
                markDefault(*child);
        };
        markDefault(box);
    }

    ~ToolkitChooser() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        // The box drops its pointer to lookAndFeel before the members are destroyed.
        box.setLookAndFeel(nullptr);
    }

    // The name field, where a typed name or path goes; null where names are only picked from the list.
    juce::TextEditor* getFileNameField()
    {
        // Searches only the browser's direct children, and the first editable editor wins.
        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child); field != nullptr && !field->isReadOnly())
                return field;
        return nullptr;
    }

    juce::Array<juce::File> run()
    {
        // The box's own show() at its default size, in the program's modal loop.
        box.centreWithSize(600, 500);
        // A nonzero result from the loop means files were chosen. The lambda handed to the loop
        // can only put the keyboard on the name field.
        const bool chosenSome = platform::runModalLoop(box, [this] { focusFileNameField(); }) != 0;
        // Hidden rather than destroyed, so the next run() of the same chooser can show it again.
        box.setVisible(false);
        if (!chosenSome)
            return {};
        juce::Array<juce::File> chosen;
        // Collected from the browser's selection in its order; openSeveral may give more than one
        // file.
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            chosen.add(browser.getSelectedFile(i));
        return chosen;
    }

private:
    // The box takes the focus itself when its window becomes active; the user's first keys are a file name.
    void globalFocusChanged(juce::Component* focused) override
    {
        // Reacts only when the box itself gets focus; focus that lands on a child control is left
        // where it is.
        if (focused == &box)
            focusFileNameField();
    }

    void focusFileNameField()
    {
        // A field that is not showing on screen is left alone.
        if (auto* field = getFileNameField(); field != nullptr && field->isShowing())
            field->grabKeyboardFocus();
    }

    ChooserLookAndFeel lookAndFeel;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

// Asked while the chooser's modal-dialog state is still set, so it cannot go through the alert box's own
// begin and end of the state.
bool confirmReplacing(const juce::File& file)
{
    auto* resource = CJQZResource::getInstance();
    AlertDialogComponent panel(AlertDialogComponent::okCancel,
                               resource->getString("FileOverwriteCheckMessage") + "\n" + file.getFullPathName());
    // Only OK (result 1) counts as consent. Cancel, Escape or closing the box give 0, and the
    // chooser then opens again.
    return runModalDialog(panel, resource->getString("FileOverwriteCheckTitle")) == 1;
}
} // namespace

// Prefixes each extension with a wildcard and joins them, e.g. {".txt", ".wav"} gives
// "*.txt;*.wav"; an empty list gives an empty pattern.
juce::String makeFilePattern(const juce::StringArray& extensions)
{
    juce::StringArray patterns;
    for (const auto& extension : extensions)
        patterns.add("*" + extension);
    return patterns.joinIntoString(";");
}

// The title is looked up by key in the resources. Overwrite warnings are always on in the returned
// request; a caller may switch them off afterwards.
FileChooserRequest makeFileChooserRequest(FileChooserRequest::Mode mode, const juce::String& titleKey,
                                          const juce::StringArray& extensions, const juce::String& forcedExtension)
{
    FileChooserRequest request;
    request.mode = mode;
    request.title = CJQZResource::getInstance()->getString(titleKey);
    request.extensions = extensions;
    request.warnBeforeOverwriting = true;
    request.forcedExtension = forcedExtension;
    return request;
}

juce::Array<juce::File> runFileChooser(const FileChooserRequest& request)
{
    // Created at most once per call, on first need, and kept for later rounds.
    std::unique_ptr<ToolkitChooser> chooser;
    for (;;)
    {
        juce::Array<juce::File> chosen;
        // With a script set, no box is built and each round asks the script.
        if (script())
        {
            chosen = script()(request);
        }
        else
        {
            if (chooser == nullptr)
                chooser = std::make_unique<ToolkitChooser>(request);
            chosen = chooser->run();
        }
        // An empty result means cancelled, so neither extension forcing nor the overwrite question
        // happens.
        if (chosen.isEmpty())
            return {};

        if (request.forcedExtension.isNotEmpty())
        {
            // Each file goes through the checker for the forced extension before the overwrite
            // test, so the question is about the file that will actually be written.
            const file::FileExtensionChecker checker(request.forcedExtension);
            for (auto& file : chosen)
                file = checker.getFileWithExtension(file);
        }

        // Only the first file is tested; save mode selects a single file.
        const auto& target = chosen.getReference(0);
        // Returns unless saving over an existing file was declined; in that case the loop shows
        // the chooser again, or asks the script again.
        if (request.mode != FileChooserRequest::Mode::save || !request.warnBeforeOverwriting
            || !target.existsAsFile() || confirmReplacing(target))
            return chosen;
    }
}

juce::Array<juce::File> runFileChooserInModalState(const FileChooserRequest& request)
{
    auto* modalState = ModalDialogState::getInstance();
    // The earlier value is restored rather than cleared, so a chooser opened over another modal
    // dialog leaves that dialog's state set.
    const bool before = modalState->isModalDialogOpen();
    modalState->setModalDialogOpen(true);
    auto chosen = runFileChooser(request);
    modalState->setModalDialogOpen(before);
    return chosen;
}

// Replaces the script for all later requests; an empty function brings back the toolkit box.
void setFileChooserScript(FileChooserScript newScript) { script() = std::move(newScript); }
} // namespace ui
