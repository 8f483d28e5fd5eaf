#include "data/LastSavedFileStatus.h"
#include "settings/CJQZResource.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ModalDriver.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/FileChooserRunner.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using ui::FileChooserRequest;
using Mode = FileChooserRequest::Mode;

namespace
{
FileChooserRequest request(Mode mode, const juce::String& forcedExtension = {})
{
    FileChooserRequest r;
    r.mode = mode;
    r.title = "Choose";
    r.extensions = {".snvrlib"};
    r.forcedExtension = forcedExtension;
    return r;
}

// Scripted answers: each chooser call takes the next list of files; each dialog the next result.
class ScriptedChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::setFileChooserScript([this](const FileChooserRequest&) {
            ++chooserCalls;
            modalDuringChooser.push_back(ui::ModalDialogState::getInstance()->isModalDialogOpen());
            if (answers.empty())
                return juce::Array<juce::File>();
            auto answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        ui::setModalDialogScript([this](juce::Component& content, const juce::String&) {
            if (auto* alert = dynamic_cast<AlertDialogComponent*>(&content))
                questions.add(alert->getMessageDisplay().getText());
            const int result = results.empty() ? 0 : results.front();
            if (!results.empty())
                results.erase(results.begin());
            return result;
        });
        ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
    }

    void TearDown() override
    {
        ui::setFileChooserScript(nullptr);
        ui::setModalDialogScript(nullptr);
    }

    testsupport::TemporaryFolder temp;
    std::vector<juce::Array<juce::File>> answers;
    std::vector<int> results;
    juce::StringArray questions;
    std::vector<bool> modalDuringChooser;
    int chooserCalls = 0;
};
} // namespace

TEST(FileChooserRunner, PatternsAreStarsAndExtensionsJoinedBySemicolons)
{
    EXPECT_EQ(ui::makeFilePattern({".snvrtuno", ".drvntuno"}), "*.snvrtuno;*.drvntuno");
    EXPECT_EQ(ui::makeFilePattern({".snvrlib"}), "*.snvrlib");
    EXPECT_EQ(ui::makeFilePattern({}), "");

    const auto made = ui::makeFileChooserRequest(Mode::save, "FileSaveLibraryTitle", {".snvrlib"}, ".snvrlib");
    EXPECT_EQ(made.title, CJQZResource::getInstance()->getString("FileSaveLibraryTitle"));
    EXPECT_TRUE(made.warnBeforeOverwriting);
    EXPECT_EQ(made.forcedExtension, ".snvrlib");
}

TEST_F(ScriptedChooserTest, ChosenFilesGetTheForcedExtension)
{
    answers = {{temp.file("a.txt"), temp.file("b")}};
    const auto chosen = ui::runFileChooser(request(Mode::openSeveral, ".snvrlib"));
    EXPECT_EQ(chosen, (juce::Array<juce::File>{temp.file("a.snvrlib"), temp.file("b.snvrlib")}));

    answers = {{temp.file("c.txt")}};
    EXPECT_EQ(ui::runFileChooser(request(Mode::openOne)), juce::Array<juce::File>{temp.file("c.txt")});
    EXPECT_TRUE(ui::runFileChooser(request(Mode::openOne)).isEmpty()) << "cancelled";
    EXPECT_TRUE(questions.isEmpty());
}

// The question names the file that will be written, and only a file that exists is asked about.
TEST_F(ScriptedChooserTest, TheOverwriteQuestionIsAboutTheFileReallyWritten)
{
    ASSERT_TRUE(temp.file("song.snvrlib").replaceWithText("old"));
    ASSERT_TRUE(temp.file("other.txt").replaceWithText("old"));

    answers = {{temp.file("other.txt")}};
    EXPECT_EQ(ui::runFileChooser(request(Mode::save, ".snvrlib")), juce::Array<juce::File>{temp.file("other.snvrlib")});
    EXPECT_TRUE(questions.isEmpty());

    answers = {{temp.file("song.txt")}, {temp.file("new.txt")}};
    results = {0};
    EXPECT_EQ(ui::runFileChooser(request(Mode::save, ".snvrlib")), juce::Array<juce::File>{temp.file("new.snvrlib")})
        << "declining went back to the chooser";
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(temp.file("song.snvrlib").getFullPathName()));

    answers = {{temp.file("song")}};
    results = {1};
    EXPECT_EQ(ui::runFileChooser(request(Mode::save, ".snvrlib")), juce::Array<juce::File>{temp.file("song.snvrlib")});

    auto quiet = request(Mode::save, ".snvrlib");
    quiet.warnBeforeOverwriting = false;
    answers = {{temp.file("song")}};
    questions.clear();
    EXPECT_EQ(ui::runFileChooser(quiet), juce::Array<juce::File>{temp.file("song.snvrlib")});
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ScriptedChooserTest, TheModalStateIsSetWhileTheChooserRunsAndGivenBackAfter)
{
    auto* state = ui::ModalDialogState::getInstance();
    ui::runFileChooserInModalState(request(Mode::openOne));
    EXPECT_FALSE(state->isModalDialogOpen());

    state->setModalDialogOpen(true); // a dialog that runs a chooser keeps its state
    ui::runFileChooserInModalState(request(Mode::openOne));
    EXPECT_TRUE(state->isModalDialogOpen());
    EXPECT_EQ(modalDuringChooser, (std::vector<bool>{true, true}));
    state->setModalDialogOpen(false);
}

// A chooser for the library starts beside the library file the user works on; one for other files where the
// last chooser chose; each falls back on the other, and on the home folder when neither is known or left.
TEST(FileChooserRunner, TheStartFolderIsTheLibrarysOrTheLastOneChosenIn)
{
    testsupport::TemporaryFolder temp;
    const auto libraryFolder = temp.file("library"), lastFolder = temp.file("last"), gone = temp.file("gone");
    ASSERT_TRUE(libraryFolder.createDirectory() && lastFolder.createDirectory());
    const auto library = libraryFolder.getChildFile("songs.snvrlib");
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    struct Case
    {
        bool forLibrary;
        juce::File libraryFile, last, expected;
    };
    const Case cases[] = {
        {true, library, lastFolder, libraryFolder},
        {false, library, lastFolder, lastFolder},
        {true, {}, lastFolder, lastFolder},
        {false, library, {}, libraryFolder},
        {true, gone.getChildFile("old.snvrlib"), lastFolder, lastFolder},
        {false, library, gone, libraryFolder},
        {true, {}, {}, home},
        {false, gone.getChildFile("old.snvrlib"), gone, home},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::findChooserStartFolder(c.forLibrary, c.libraryFile, c.last).getFullPathName(),
                  c.expected.getFullPathName())
            << (c.forLibrary ? "library" : "other") << " file " << c.libraryFile.getFullPathName() << ", last "
            << c.last.getFullPathName();
}

// The runner finds the library file and remembers where the last choice was made.
TEST_F(ScriptedChooserTest, ChoosersStartWhereTheLibraryIsOrWhereTheLastChoiceWas)
{
    juce::StringArray startFolders;
    ui::setFileChooserScript([&](const FileChooserRequest& r) {
        startFolders.add(r.startFolder.getFullPathName());
        auto answer = answers.empty() ? juce::Array<juce::File>() : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    });
    const auto libraryFolder = temp.file("library"), programFolder = temp.file("programs");
    ASSERT_TRUE(libraryFolder.createDirectory() && programFolder.createDirectory());
    application::LastSavedFileStatus::getInstance()->setFile(libraryFolder.getChildFile("songs.snvrlib"));
    auto programs = request(Mode::openOne);
    programs.extensions = {".snvrprog"};

    answers = {{programFolder.getChildFile("a.snvrprog")}};
    ui::runFileChooser(programs);
    ui::runFileChooser(programs); // cancelled: the choice before stays the last
    ui::runFileChooser(request(Mode::save, ".snvrlib"));
    ASSERT_EQ(startFolders.size(), 3);
    EXPECT_EQ(startFolders[1], programFolder.getFullPathName());
    EXPECT_EQ(startFolders[2], libraryFolder.getFullPathName());

    application::LastSavedFileStatus::getInstance()->setFile({});
    ui::runFileChooser(request(Mode::openOne));
    EXPECT_EQ(startFolders[3], programFolder.getFullPathName()) << "no library file: the last folder";
}

// The user at the toolkit's chooser box, from the keyboard: once the window has the keyboard, a step gives one
// of its controls the focus, and the next presses keys as the window system hands them over.
class ChooserKeysTest : public ::testing::Test
{
protected:
    using Finder = std::function<juce::Component*(juce::Component& box)>;

    static juce::TextEditor* nameField(juce::Component& box)
    {
        auto* browser = uitest::ModalDriver::find<juce::FileBrowserComponent>(box);
        for (auto* child : browser->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child); field != nullptr && !field->isReadOnly())
                return field;
        return nullptr;
    }

    static std::vector<juce::KeyPress> typed(const juce::String& text)
    {
        std::vector<juce::KeyPress> keys;
        for (auto c : text)
            keys.emplace_back((int) c, juce::ModifierKeys(), c);
        return keys;
    }

    // Waits for the chooser box (its window given the keyboard as a window manager would), focuses the control
    // the finder gives (the name field when none), presses the keys and notes whether they closed it. When they
    // did not, it is cancelled unless asked to stay, so that a fault cannot hang the test. The focus and the keys
    // go in one step: between two, another test's window on the shared display may take the keyboard, and the keys
    // would go to the window instead of the control.
    void pressIn(const Finder& control, std::vector<juce::KeyPress> keys, bool mayStayOpen = false)
    {
        driver.then([this, control, keys, mayStayOpen](juce::Component& modal) {
            auto* box = dynamic_cast<juce::FileChooserDialogBox*>(&modal);
            if (box == nullptr)
                return false;
            if (!box->getPeer()->isFocused())
            {
                box->getPeer()->grabFocus();
                return false;
            }
            current = box;
            auto* target = control ? control(*current) : nameField(*current);
            if (target == nullptr)
                ADD_FAILURE() << "no such control";
            else if (!target->hasKeyboardFocus(true))
                target->grabKeyboardFocus();
            for (const auto& key : keys)
                current->getPeer()->handleKeyPress(key);
            const bool open = current->isCurrentlyModal(false);
            closedByKeys.push_back(!open);
            if (open && !mayStayOpen)
                current->exitModalState(0);
            return true;
        });
    }

    testsupport::TemporaryFolder temp;
    uitest::ModalDriver driver;
    juce::Component::SafePointer<juce::Component> current;
    std::vector<bool> closedByKeys;
};

const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);
const juce::KeyPress returnKey(juce::KeyPress::returnKey);

// One Escape cancels, wherever the keyboard is: the name and folder fields would keep it to themselves.
TEST_F(ChooserKeysTest, OneEscapeCancelsFromEveryControl)
{
    const auto button = [](const char* caption) -> Finder {
        return [caption](juce::Component& box) { return uitest::ModalDriver::findButton(box, TRANS(caption)); };
    };
    const std::pair<const char*, Finder> controls[] = {
        {"name field", nullptr},
        {"file list", [](juce::Component& box) { return uitest::ModalDriver::find<juce::FileListComponent>(box); }},
        // Tab opens the folder field's editor, which takes the keyboard.
        {"folder field",
         [](juce::Component& box) -> juce::Component* {
             auto* label = uitest::ModalDriver::find<juce::Label>(*uitest::ModalDriver::find<juce::ComboBox>(box));
             label->showEditor();
             return label->getCurrentTextEditor();
         }},
        {"go-up button", [](juce::Component& box) { return uitest::ModalDriver::find<juce::DrawableButton>(box); }},
        {"New Folder", button("New Folder")},
        {"Cancel", button("Cancel")},
        {"window", [](juce::Component& box) { return &box; }},
    };
    for (const auto mode : {Mode::save, Mode::openOne})
        for (const auto& [name, control] : controls)
        {
            if (mode == Mode::openOne && juce::String(name) == "New Folder")
                continue; // shown in save mode only
            closedByKeys.clear();
            auto chooserRequest = request(mode);
            chooserRequest.startFolder = temp.get();
            pressIn(control, {escapeKey});
            EXPECT_TRUE(ui::runFileChooser(chooserRequest).isEmpty()) << name;
            EXPECT_EQ(closedByKeys, std::vector<bool>{true}) << name << (mode == Mode::save ? " (save)" : " (open)");
        }
    EXPECT_TRUE(driver.isDone());
}

// A name or a full path typed into the name field and one Return choose the file; a typed folder is gone into,
// and the chooser waits for a file there.
TEST_F(ChooserKeysTest, OneReturnChoosesATypedPath)
{
    const auto other = temp.file("other");
    ASSERT_TRUE(other.createDirectory());
    ASSERT_TRUE(other.getChildFile("old.snvrlib").replaceWithText("old"));
    ASSERT_TRUE(temp.file("here.snvrlib").replaceWithText("here"));
    int questions = 0;
    ui::setModalDialogScript([&](juce::Component&, const juce::String& title) {
        questions += title == CJQZResource::getInstance()->getString("FileOverwriteCheckTitle") ? 1 : 0;
        return 1; // replace
    });
    struct Case
    {
        Mode mode;
        juce::String typed;
        juce::File expected;
        int questions;
    };
    const Case cases[] = {
        {Mode::openOne, other.getChildFile("old.snvrlib").getFullPathName(), other.getChildFile("old.snvrlib"), 0},
        {Mode::openOne, "here.snvrlib", temp.file("here.snvrlib"), 0},
        {Mode::openOne, "other/old.snvrlib", other.getChildFile("old.snvrlib"), 0},
        {Mode::save, other.getChildFile("new").getFullPathName(), other.getChildFile("new.snvrlib"), 0},
        {Mode::save, other.getChildFile("old.snvrlib").getFullPathName(), other.getChildFile("old.snvrlib"), 1},
        {Mode::save, "fresh.txt", temp.file("fresh.snvrlib"), 0},
    };
    for (const auto& c : cases)
    {
        closedByKeys.clear();
        questions = 0;
        auto keys = typed(c.typed);
        keys.push_back(returnKey);
        pressIn(nullptr, keys);
        auto chooserRequest = request(c.mode, c.mode == Mode::save ? ".snvrlib" : "");
        chooserRequest.startFolder = temp.get();
        juce::StringArray chosen;
        for (const auto& file : ui::runFileChooser(chooserRequest))
            chosen.add(file.getFullPathName());
        EXPECT_EQ(chosen.joinIntoString("; "), c.expected.getFullPathName()) << c.typed;
        EXPECT_EQ(closedByKeys, std::vector<bool>{true}) << c.typed;
        EXPECT_EQ(questions, c.questions) << c.typed;
    }
    ui::setModalDialogScript(nullptr);
}

TEST_F(ChooserKeysTest, ATypedFolderIsGoneInto)
{
    const auto other = temp.file("other");
    ASSERT_TRUE(other.createDirectory());
    juce::File root;
    auto keys = typed(other.getFullPathName());
    keys.push_back(returnKey);
    pressIn(nullptr, keys, true);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs;
    driver.then([&](juce::Component& box) {
        root = uitest::ModalDriver::find<juce::FileBrowserComponent>(box)->getRoot();
        return root == other || juce::Time::getMillisecondCounter() > deadline;
    });
    pressIn(nullptr, {escapeKey});
    auto chooserRequest = request(Mode::save);
    chooserRequest.startFolder = temp.get();
    EXPECT_TRUE(ui::runFileChooser(chooserRequest).isEmpty());
    EXPECT_EQ(root, other);
    EXPECT_EQ(closedByKeys, (std::vector<bool>{false, true})) << "open after the folder, closed by Escape";
}

// The toolkit's own chooser box, driven like a user: it shows the title and the pattern, takes a typed name,
// and after a declined overwrite question opens again on the same folder.
TEST(FileChooserRunnerWindow, TheToolkitsChooserTakesATypedNameAndAsksBeforeReplacing)
{
    testsupport::TemporaryFolder temp;
    ASSERT_TRUE(temp.file("song.snvrlib").replaceWithText("old"));
    ASSERT_TRUE(temp.file("visible.snvrlib").replaceWithText("x"));
    ASSERT_TRUE(temp.file("hidden.txt").replaceWithText("x"));

    juce::String seenTitle;
    juce::Colour panelColour;
    bool libraryShown = false, textShown = true;
    int questionsSeen = 0;
    juce::File reopenedIn;
    uitest::ModalDriver driver;
    const auto typeName = [&](juce::Component& modal, const juce::String& name) {
        auto* box = dynamic_cast<juce::FileChooserDialogBox*>(&modal);
        if (box == nullptr)
            return false;
        auto* browser = uitest::ModalDriver::find<juce::FileBrowserComponent>(modal);
        if (browser == nullptr)
            return false;
        seenTitle = box->getName();
        // Readable on the program's dark panel: the box, its name field and its list are dark.
        const auto image = box->createComponentSnapshot(box->getLocalBounds(), true, 1.0f);
        panelColour = image.getPixelAt(4, box->getHeight() / 2);
        testsupport::keepImage(image, "ui/file-chooser");
        libraryShown = browser->isFileSuitable(temp.file("visible.snvrlib"));
        textShown = browser->isFileSuitable(temp.file("hidden.txt"));
        reopenedIn = browser->getRoot();
        browser->setRoot(temp.get());
        browser->setFileName(name);
        if (auto* save = uitest::ModalDriver::findButton(modal, TRANS("Save")))
            save->triggerClick();
        return true;
    };
    driver.then([&](juce::Component& modal) { return typeName(modal, "song.txt"); });
    driver.then([&](juce::Component& modal) {
        auto* alert = uitest::ModalDriver::find<AlertDialogComponent>(modal);
        if (alert == nullptr)
            return false;
        ++questionsSeen;
        alert->getButton(2).triggerClick(); // Cancel: do not replace
        return true;
    });
    driver.then([&](juce::Component& modal) {
        if (dynamic_cast<juce::FileChooserDialogBox*>(&modal) == nullptr)
            return false;
        reopenedIn = uitest::ModalDriver::find<juce::FileBrowserComponent>(modal)->getRoot();
        return typeName(modal, "fresh.txt");
    });

    auto saveRequest = request(Mode::save, ".snvrlib");
    saveRequest.title = "Save the library";
    const auto chosen = ui::runFileChooser(saveRequest);
    EXPECT_TRUE(driver.isDone());
    EXPECT_EQ(chosen, juce::Array<juce::File>{temp.file("fresh.snvrlib")});
    EXPECT_EQ(seenTitle, "Save the library");
    EXPECT_EQ(panelColour, juce::Colour(0xff333333));
    EXPECT_TRUE(libraryShown);
    EXPECT_FALSE(textShown);
    EXPECT_EQ(questionsSeen, 1);
    EXPECT_EQ(reopenedIn, temp.get()) << "the chooser opened again where it was";
}

TEST(FileChooserRunnerWindow, CancellingTheToolkitsChooserChoosesNothing)
{
    uitest::ModalDriver driver;
    driver.then([](juce::Component& modal) {
        if (dynamic_cast<juce::FileChooserDialogBox*>(&modal) == nullptr)
            return false;
        if (auto* cancel = uitest::ModalDriver::findButton(modal, TRANS("Cancel")))
            cancel->triggerClick();
        return true;
    });
    EXPECT_TRUE(ui::runFileChooser(request(Mode::openOne)).isEmpty());
}
