#include "ui/dialogs/FileChooserRunner.h"

#include "data/LastSavedFileStatus.h"
#include "files/FileExtensionChecker.h"
#include "platform/loop/EventLoop.h"
#include "platform/system/DialogWindowHints.h"
#include "settings/CJQZResource.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/DialogKeyboard.h"

#include <array>
#include <memory>
#include <vector>

namespace ui
{
namespace
{
FileChooserScript& script()
{
    static FileChooserScript instance;
    return instance;
}

// The folder where a chooser of this run last chose a file.
juce::File& lastChosenFolder()
{
    static juce::File folder;
    return folder;
}

juce::File startFolderFor(const FileChooserRequest& request)
{
    if (request.startFolder != juce::File())
        return request.startFolder;
    const auto* status = application::LastSavedFileStatus::getInstanceWithoutCreating();
    return findChooserStartFolder(request.extensions.contains(file::FileExtension::library),
                                  status != nullptr ? status->getFile() : juce::File(), lastChosenFolder());
}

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

    // The title is in the window manager's frame, as on the program's other dialogs, not a second time inside.
    juce::AttributedString createFileChooserHeaderText(const juce::String&, const juce::String&) override
    {
        return {};
    }
};

// The name field, where a typed name or path goes; null where names are only picked from the list.
juce::TextEditor* findFileNameField(juce::FileBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*>(child); field != nullptr && !field->isReadOnly())
            return field;
    return nullptr;
}

// The toolkit's chooser box as a dialog of the program: the window manager frames it like the other dialogs,
// and the close button in that frame cancels. It is not kept above other programs' windows, as the toolkit
// does with its boxes whenever a tooltip happens to show.
class ChooserBox : public juce::FileChooserDialogBox
{
public:
    ChooserBox(const juce::String& title, juce::FileBrowserComponent& browserToShow)
        : juce::FileChooserDialogBox(title, {}, browserToShow, false, juce::Colour(ChooserLookAndFeel::panel)),
          browser(browserToShow)
    {
        setAlwaysOnTop(false);
        setUsingNativeTitleBar(true);
    }

    void userTriedToCloseWindow() override { exitModalState(0); }

    // The box takes the keyboard itself when its window becomes active; the user's first keys, which may
    // follow at once, are a file name.
    void focusGained(FocusChangeType) override
    {
        if (auto* field = findFileNameField(browser); field != nullptr && field->isShowing())
            field->grabKeyboardFocus();
    }

private:
    juce::FileBrowserComponent& browser;
};

// The toolkit's chooser box, kept over the whole request: after a declined overwrite question it opens
// again on the same folder and name.
class ToolkitChooser : private juce::ComponentListener, private juce::KeyListener
{
public:
    explicit ToolkitChooser(const FileChooserRequest& request)
        : filter(makeFilePattern(request.extensions), {}, {}),
          browser(browserFlags(request.mode), request.startFolder, &filter, nullptr),
          box(request.title, browser)
    {
        box.setLookAndFeel(&lookAndFeel);
        // The button Return presses wears the focus ring, as in the program's own dialogs. The keys that the
        // toolkit gives its buttons are answered below instead, where no control can keep them to itself.
        markDialogBody(box);
        forEachChild(box, [this](juce::Component& component) {
            if (auto* button = dynamic_cast<juce::Button*>(&component))
            {
                if (button->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)))
                {
                    setDefaultButton(*button);
                    defaultButton = button;
                }
                button->clearShortcuts();
            }
        });
        listenToKeysOf(box);
    }

    ~ToolkitChooser() override
    {
        for (auto& component : keySources)
            if (component != nullptr)
            {
                component->removeKeyListener(this);
                component->removeComponentListener(this);
            }
        box.setLookAndFeel(nullptr);
    }

    juce::Array<juce::File> run()
    {
        // Placed once, at the box's own default size, before the window manager sees it; opened again after
        // a declined question, it is where the user left it.
        if (!placed)
        {
            box.centreAroundComponent(platform::findDialogOwner(box), 600, 500);
            markAsDialogWindow(box);
            placed = true;
        }
        const bool chosenSome = platform::runModalLoop(box) != 0;
        box.setVisible(false);
        if (!chosenSome)
            return {};
        juce::Array<juce::File> chosen;
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            chosen.add(browser.getSelectedFile(i));
        return chosen;
    }

private:
    template <class Visit>
    static void forEachChild(juce::Component& root, Visit&& visit)
    {
        visit(root);
        for (auto* child : root.getChildren())
            forEachChild(*child, visit);
    }

    // A control hears a key before its parents, and the name and folder fields keep Escape and Return: the
    // chooser listens at every control, also those added later (the folder field's editor, which takes the
    // keyboard as soon as it is there).
    void listenToKeysOf(juce::Component& root)
    {
        forEachChild(root, [this](juce::Component& component) {
            for (auto& known : keySources)
                if (known == &component)
                    return;
            component.addKeyListener(this);
            component.addComponentListener(this);
            keySources.emplace_back(&component);
        });
    }

    void componentChildrenChanged(juce::Component& component) override { listenToKeysOf(component); }

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override
    {
        if (key == juce::KeyPress(juce::KeyPress::escapeKey))
        {
            box.exitModalState(0);
            return true;
        }
        if (key != juce::KeyPress(juce::KeyPress::returnKey))
            return false;
        if (auto* field = findFileNameField(browser); field != nullptr && origin == field)
            return chooseTypedFile(*field);
        // Return that no control used presses the default button.
        if (origin == &box && defaultButton != nullptr && defaultButton->isEnabled())
        {
            defaultButton->triggerClick();
            return true;
        }
        return false;
    }

    // A typed name or path of a file is chosen at once: the toolkit itself would only go to its folder and
    // wait for a second Return. A folder is left to the toolkit, which goes into it.
    bool chooseTypedFile(juce::TextEditor& field)
    {
        const auto text = field.getText();
        if (text.isEmpty())
            return false;
        const auto typed = browser.getRoot().getChildFile(text);
        if (typed.isDirectory())
            return false;
        if (typed.getParentDirectory() != browser.getRoot())
            browser.setRoot(typed.getParentDirectory());
        browser.setFileName(typed.getFileName());
        if (browser.currentFileIsValid())
            box.exitModalState(1);
        return true;
    }

    ChooserLookAndFeel lookAndFeel;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    ChooserBox box;
    juce::Button* defaultButton = nullptr;
    std::vector<juce::Component::SafePointer<juce::Component>> keySources;
    bool placed = false;
};

// Asked while the chooser's modal-dialog state is still set, so it cannot go through the alert box's own
// begin and end of the state.
bool confirmReplacing(const juce::File& file)
{
    auto* resource = CJQZResource::getInstance();
    AlertDialogComponent panel(AlertDialogComponent::okCancel,
                               resource->getString("FileOverwriteCheckMessage") + "\n" + file.getFullPathName());
    return runModalDialog(panel, resource->getString("FileOverwriteCheckTitle")) == 1;
}
} // namespace

juce::String makeFilePattern(const juce::StringArray& extensions)
{
    juce::StringArray patterns;
    for (const auto& extension : extensions)
        patterns.add("*" + extension);
    return patterns.joinIntoString(";");
}

juce::File findChooserStartFolder(bool forLibraryFiles, const juce::File& libraryFile, const juce::File& lastFolder)
{
    const auto libraryFolder = libraryFile.getParentDirectory();
    for (const auto& folder : forLibraryFiles ? std::array{libraryFolder, lastFolder} : std::array{lastFolder, libraryFolder})
        if (folder != juce::File() && folder.isDirectory())
            return folder;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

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

juce::Array<juce::File> runFileChooser(const FileChooserRequest& originalRequest)
{
    auto request = originalRequest;
    request.startFolder = startFolderFor(request);
    std::unique_ptr<ToolkitChooser> chooser;
    for (;;)
    {
        juce::Array<juce::File> chosen;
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
        if (chosen.isEmpty())
            return {};

        if (request.forcedExtension.isNotEmpty())
        {
            const file::FileExtensionChecker checker(request.forcedExtension);
            for (auto& file : chosen)
                file = checker.getFileWithExtension(file);
        }

        const auto& target = chosen.getReference(0);
        if (request.mode != FileChooserRequest::Mode::save || !request.warnBeforeOverwriting
            || !target.existsAsFile() || confirmReplacing(target))
        {
            lastChosenFolder() = target.getParentDirectory();
            return chosen;
        }
    }
}

juce::Array<juce::File> runFileChooserInModalState(const FileChooserRequest& request)
{
    auto* modalState = ModalDialogState::getInstance();
    const bool before = modalState->isModalDialogOpen();
    modalState->setModalDialogOpen(true);
    auto chosen = runFileChooser(request);
    modalState->setModalDialogOpen(before);
    return chosen;
}

void setFileChooserScript(FileChooserScript newScript) { script() = std::move(newScript); }
} // namespace ui
