// Command lines: splitting, the file a line names, and what opening it does to the library and to the
// automatic receive.
#include "app/ApplicationStartupProcess.h"
#include "app/CommandLineProcessor.h"
#include "data/DataCenter.h"
#include "data/DataEditStatus.h"
#include "data/LastSavedFileStatus.h"
#include "files/PresetFileManager.h"
#include "platform/system/FileNameBytes.h"
#include "settings/CJQZResource.h"
#include "settings/PreferencesData.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusualFiles.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/programs/LibraryFileDrop.h"
#include "ui/programs/SelectedProgramStatus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using x47390_application::CommandLineProcessor;

TEST(CommandLineSplitting, BlanksSeparateAndQuotedStretchesAreOneArgument)
{
    struct Case
    {
        const char* line;
        juce::StringArray arguments;
    };
    const Case cases[] = {
        {"", {}},
        {"a.snvrlib", {"a.snvrlib"}},
        {"a b", {"a", "b"}},
        {"a  b", {"a", "", "b"}},                                  // two blanks: an empty argument
        {"a ", {"a"}},                                             // a trailing blank adds nothing
        {"\"/My Sounds/x.snvrlib\"", {"/My Sounds/x.snvrlib"}},   // quotes keep the blanks
        {"/My Sounds/x.snvrlib", {"/My", "Sounds/x.snvrlib"}},    // unquoted: two arguments
        {"pre\"fix part\" next", {"prefix part", "", "next"}},    // the quote ends the argument
        {"\"\" x", {"", "", "x"}},                                 // an empty quoted argument is kept
        {"\"unclosed stretch", {"unclosed stretch"}},              // runs to the end
        {"tab\there", {"tab\there"}},                              // only the blank separates
        {"-NS YES \"a b.snvrprog\"", {"-NS", "YES", "a b.snvrprog"}},
        {" a", {"", "a"}},                                         // a leading blank: an empty argument first
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},                    // a doubled quote in quotes stands for one
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CommandLineProcessor::splitCommandLine(entry.line), entry.arguments) << entry.line;
}

TEST(CommandLineSplitting, ExtensionIsTheTextFromTheLastDotOfTheName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.snvrlib", ".snvrlib"},   {"b.SNVRLIB", ".SNVRLIB"}, {"/a.dir/file", ""},
        {"/a/b.tar.snvrprog", ".snvrprog"}, {"noextension", ""},   {"/a/.snvrlib", ".snvrlib"},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(CommandLineProcessor::getExtension(path), extension) << path;
}

TEST(CommandLineSplitting, HandedOverLinesNameFilesAbsolutelyAndSurviveSplitting)
{
    const juce::File folder("/home/someone/My Sounds");
    const juce::StringArray arguments{"Lib One.snvrlib", "-NS", "/abs/p.snvrprog", "-psn_0"};
    const auto line = CommandLineProcessor::makeCommandLine(arguments, folder);
    EXPECT_EQ(line, "\"/home/someone/My Sounds/Lib One.snvrlib\" -NS /abs/p.snvrprog -psn_0");
    EXPECT_EQ(CommandLineProcessor::splitCommandLine(line),
              (juce::StringArray{"/home/someone/My Sounds/Lib One.snvrlib", "", "-NS", "/abs/p.snvrprog", "-psn_0"}));
}

// Whatever a file name holds, the line made of it splits into that very name again.
TEST(CommandLineSplitting, EveryArgumentComesBackWholeFromTheLineMadeOfIt)
{
    const juce::File folder("/home/someone");
    const char* const names[] = {
        "/a/My \"Best\" Sounds.snvrlib",
        "/a/quote\"only.snvrlib",
        "/a/\"\"doubled\"\".snvrlib",
        "/a/ends with a quote\"",
        "/\"in front\" of a name",
        "/a/  two blanks  .snvrlib",
        "/a/tab\tand'single'.snvrprog",
        "/a/back\\slash \\\".snvrpreset",
    };
    for (const auto* name : names)
    {
        const juce::StringArray arguments{"-NS", juce::String::fromUTF8(name), "/other.snvrlib"};
        auto split = CommandLineProcessor::splitCommandLine(CommandLineProcessor::makeCommandLine(arguments, folder));
        split.removeEmptyStrings();
        EXPECT_EQ(split.joinIntoString("|"), arguments.joinIntoString("|")) << name;
    }
    // A name that is not UTF-8 keeps its bytes.
    const auto strange = platform::fileNameFromBytes("/a/caf\xe9 \"\xff\".snvrlib");
    EXPECT_EQ(CommandLineProcessor::splitCommandLine(CommandLineProcessor::makeCommandLine({strange}, folder)),
              juce::StringArray{strange});
}

// The file that a start's arguments name, as the running program finds it in the line they make: the first
// start and every later one open the same. Options are passed over, one starting with "-NS" with its value;
// a file is known by its extension alone.
TEST(CommandLineSplitting, TheFirstFileOfTheArgumentsIsOpenedWhereverItWasStarted)
{
    using Kind = CommandLineProcessor::FileArgument::Kind;
    const juce::File folder("/home/someone/My Sounds");
    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        Kind kind;
        const char* path;
    };
    const Case cases[] = {
        {"no arguments", {}, Kind::none, ""},
        {"a library in the working folder",
         {"Lib One.snvrlib"},
         Kind::library,
         "/home/someone/My Sounds/Lib One.snvrlib"},
        {"a program by its absolute path", {"/abs/p.snvrprog"}, Kind::program, "/abs/p.snvrprog"},
        {"a preset one folder up", {"../p.snvrpreset"}, Kind::preset, "/home/someone/p.snvrpreset"},
        {"the extension in any case", {"/a/LOUD.SnvrLib"}, Kind::library, "/a/LOUD.SnvrLib"},
        {"the first file wins", {"/a/p.snvrprog", "/a/l.snvrlib"}, Kind::program, "/a/p.snvrprog"},
        {"other files, even of this program, are passed over",
         {"/a/notes.txt", "/a/scale.scl", "/a/t.snvrtuns", "/a/u.snvrunit", "/a/x.snvrpreset"},
         Kind::preset,
         "/a/x.snvrpreset"},
        {"a dot in a folder's name", {"/a.snvrlib/readme", "/a/x.snvrpreset"}, Kind::preset, "/a/x.snvrpreset"},
        {"the value of -NS is never a file", {"-NS", "/a/l.snvrlib", "/a/p.snvrprog"}, Kind::program, "/a/p.snvrprog"},
        {"a longer -NS option",
         {"-NSDocumentRevisionsDebugMode", "YES", "/a/l.snvrlib"},
         Kind::library,
         "/a/l.snvrlib"},
        {"a quoted value of -NS", {"-NS", "a value.snvrlib", "/a/p.snvrprog"}, Kind::program, "/a/p.snvrprog"},
        {"-NS at the end", {"/a/notes.txt", "-NS"}, Kind::none, ""},
        {"other options take no value", {"-psn_0_1", "/a/l.snvrlib"}, Kind::library, "/a/l.snvrlib"},
        {"an option named like a file", {"-x.snvrlib", "/a/p.snvrprog"}, Kind::program, "/a/p.snvrprog"},
        {"a name starting with a dash, given by its folder",
         {"./-odd.snvrlib"},
         Kind::library,
         "/home/someone/My Sounds/-odd.snvrlib"},
        {"an empty argument before the file", {"", "/a/l.snvrlib"}, Kind::library, "/a/l.snvrlib"},
        {"blanks and quotes in the name",
         {"My \"Best\" Sounds.snvrlib"},
         Kind::library,
         "/home/someone/My Sounds/My \"Best\" Sounds.snvrlib"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        const auto found = CommandLineProcessor::findFileArgument(
            CommandLineProcessor::splitCommandLine(CommandLineProcessor::makeCommandLine(entry.arguments, folder)));
        EXPECT_EQ(found.kind, entry.kind);
        EXPECT_EQ(found.path, juce::String(entry.path));
    }
}

// The options a start names on standard error before it goes on: every one but its own and "-NS" with its value.
TEST(CommandLineSplitting, UnknownOptionsAreThoseOfNeitherTheStartNorThePlatform)
{
    const std::pair<juce::StringArray, juce::StringArray> cases[] = {
        {{}, {}},
        {{"/a/l.snvrlib", "notes.txt", ""}, {}},
        {{"--frobnicate", "/a/l.snvrlib"}, {"--frobnicate"}},
        {{"--help", "-h", "--version"}, {}},
        {{"-NS", "-value", "-NSDocumentRevisionsDebugMode", "YES"}, {}},
        {{"-x", "-", "--", "-psn_0_1", "--HELP", "-help"}, {"-x", "-", "--", "-psn_0_1", "--HELP", "-help"}},
        {{"-NS"}, {}},
    };
    for (const auto& [arguments, unknown] : cases)
        EXPECT_EQ(CommandLineProcessor::findUnknownOptions(arguments), unknown) << arguments.joinIntoString(" ");
}

namespace
{
// A library, a program file and a preset file in a fresh preferences folder, with the alerts a
// command line raises recorded instead of shown.
class CommandLineProcessing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", temp.file("config").getFullPathName().toRawUTF8(), 1);
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
        delete x47390_file::PresetFileManager::getInstanceWithoutCreating();
        auto& library = x47390_data::DataCenter::getInstance()->getLibraryData();
        library.initialise();
        application::DataEditStatus::getInstance()->setEdited(false);
        application::LastSavedFileStatus::getInstance()->setFile({});
        ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
        ui::SelectedProgramStatus::getInstance()->setSelection({0});

        ui::setModalDialogScript(
            [this](juce::Component& content, const juce::String& title)
            {
                if (auto* alert = dynamic_cast<AlertDialogComponent*>(&content))
                    alerts.add(title + ": " + alert->getMessageDisplay().getText());
                return 0;
            });

        files = std::make_unique<testsupport::CommandLineFiles>(temp.get());
    }

    void TearDown() override
    {
        ui::setModalDialogScript({});
        ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
        delete x47390_file::PresetFileManager::getInstanceWithoutCreating();
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
    }

    juce::File libraryFile() const { return files->library; }
    juce::File programFile() const { return files->program; }
    juce::File presetFile() const { return files->preset; }

    static juce::String programName(int index)
    {
        return x47390_data::DataCenter::getInstance()->getLibraryData().getProgramData(index).getName().trim();
    }

    static juce::String quoted(const juce::File& file) { return file.getFullPathName().quoted('"'); }

    static juce::String text(const char* key) { return CJQZResource::getInstance()->getString(key); }

    testsupport::TemporaryFolder temp;
    std::unique_ptr<testsupport::CommandLineFiles> files;
    x47390_application::ApplicationStartupProcess startup{[](int) { return true; }};
    juce::StringArray alerts;
};
} // namespace

TEST_F(CommandLineProcessing, OpensTheFirstLibraryAndMarksTheStartup)
{
    const auto other = temp.file("other.snvrlib");
    ASSERT_TRUE(libraryFile().copyFileTo(other));
    CommandLineProcessor(startup).process("-NS " + quoted(other) + " " + quoted(libraryFile()) + " " + quoted(other));

    // The value after "-NS" is skipped even though it names a library; the next library is opened.
    EXPECT_EQ(programName(0), "FromFile");
    EXPECT_EQ(application::LastSavedFileStatus::getInstance()->getFile(), libraryFile());
    EXPECT_TRUE(startup.openedFromCommandLine);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(CommandLineProcessing, ExtensionsMatchIgnoringCaseAndUnknownArgumentsArePassedOver)
{
    const auto upper = temp.file("LOUD.SNVRLIB");
    ASSERT_TRUE(libraryFile().copyFileTo(upper));
    CommandLineProcessor(startup).process("-psn_0_1 notes.txt  " + quoted(upper));
    EXPECT_EQ(programName(0), "FromFile");
    EXPECT_EQ(application::LastSavedFileStatus::getInstance()->getFile(), upper);
}

TEST_F(CommandLineProcessing, ProgramGoesIntoTheFirstSelectedProgram)
{
    ui::SelectedProgramStatus::getInstance()->setSelection({7, 9});
    CommandLineProcessor(startup).process(quoted(programFile()) + " " + quoted(libraryFile()));

    EXPECT_EQ(programName(7), "Loaded");
    EXPECT_NE(programName(9), "Loaded");
    EXPECT_NE(programName(0), "FromFile"); // the library after the program is ignored
    EXPECT_TRUE(startup.openedFromCommandLine);
}

TEST_F(CommandLineProcessing, ProgramWithoutSelectionStillMarksTheStartup)
{
    ui::SelectedProgramStatus::getInstance()->setSelection({});
    CommandLineProcessor(startup).process(quoted(programFile()));
    EXPECT_TRUE(startup.openedFromCommandLine);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(CommandLineProcessing, PresetIsImportedWithoutMarkingTheStartup)
{
    CommandLineProcessor(startup).process(quoted(presetFile()));
    EXPECT_FALSE(startup.openedFromCommandLine);
    const auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    ASSERT_EQ(presets.getNumPresetData(), 1);
    EXPECT_EQ(presets.getPresetData(0).information.dataID, "COMMAND-LINE-TEST");
}

TEST_F(CommandLineProcessing, MissingOrBrokenFilesShowTheirReadErrorUnderTheCommonTitle)
{
    const auto broken = temp.file("broken.snvrlib");
    ASSERT_TRUE(broken.replaceWithText("not a zip archive"));
    CommandLineProcessor(startup).process(quoted(temp.file("gone.snvrlib")));
    CommandLineProcessor(startup).process(quoted(broken));
    CommandLineProcessor(startup).process(quoted(temp.file("gone.snvrpreset")));

    const auto title = text("CommonErrorDialogTitle");
    EXPECT_EQ(alerts, (juce::StringArray{title + ": " + text("ReadErrorOpenFile"),
                                         title + ": " + text("ReadErrorFailedToUncompressZipFile"),
                                         title + ": " + text("ReadErrorOpenFile")}));
    EXPECT_FALSE(application::LastSavedFileStatus::getInstance()->getFile().exists());
    EXPECT_TRUE(startup.openedFromCommandLine);
}

// A FIFO named like a file of the program is no file: the open error, at once, on the command line and
// when dropped (the menu's choosers lead to the same operations as a drop).
TEST_F(CommandLineProcessing, AFifoNamedLikeAFileGetsTheOpenErrorWithoutWaiting)
{
    const auto title = text("CommonErrorDialogTitle");
    const auto& presets = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    const int presetsBefore = presets.getNumPresetData();
    for (const char* extension : {".snvrlib", ".snvrprog", ".snvrpreset"})
    {
        const auto fifo = temp.file(juce::String("pipe") + extension);
        ASSERT_TRUE(testsupport::makeFifo(fifo));
        for (const bool dropped : {false, true})
        {
            alerts.clear();
            const testsupport::FifoRelease release(fifo);
            if (dropped)
                ui::handleLibraryFileDrop({fifo.getFullPathName()});
            else
                CommandLineProcessor(startup).process(quoted(fifo));
            EXPECT_FALSE(release.wasNeeded()) << extension << (dropped ? " dropped" : "");
            EXPECT_EQ(alerts, juce::StringArray{title + ": " + text("ReadErrorOpenFile")}) << extension;
        }
    }
    EXPECT_NE(programName(0), "FromFile");
    EXPECT_EQ(presets.getNumPresetData(), presetsBefore);
}

// Names with blanks and quotes, and names that are not UTF-8, open from the line their arguments make.
TEST_F(CommandLineProcessing, NamesThatSplittingOrUtf8WouldBreakAreOpened)
{
    const char* const names[] = {"My \"Best\" Sounds.snvrlib", "caf\xe9 \"\xff\".snvrlib"};
    for (const auto* name : names)
    {
        x47390_data::DataCenter::getInstance()->getLibraryData().initialise();
        const auto path = temp.get().getFullPathName().toStdString() + "/" + name;
        ASSERT_EQ(::rename(libraryFile().getFullPathName().toRawUTF8(), path.c_str()), 0) << name;
        const auto argument = platform::fileNameFromBytes(path.c_str());
        CommandLineProcessor(startup).process(CommandLineProcessor::makeCommandLine({argument}, temp.get()));
        EXPECT_EQ(programName(0), "FromFile") << name;
        EXPECT_EQ(application::LastSavedFileStatus::getInstance()->getFile().getFullPathName(), argument);
        EXPECT_TRUE(alerts.isEmpty()) << alerts.joinIntoString("\n");
        ASSERT_EQ(::rename(path.c_str(), libraryFile().getFullPathName().toRawUTF8()), 0);
    }
}

TEST_F(CommandLineProcessing, NothingIsOpenedWhileAModalDialogIsOpen)
{
    ui::ModalDialogState::getInstance()->setModalDialogOpen(true);
    CommandLineProcessor(startup).process(quoted(libraryFile()));
    EXPECT_NE(programName(0), "FromFile");
    EXPECT_FALSE(startup.openedFromCommandLine);
}

// What a later start hands over while a dialog waits for its answer (the program's own dialogs, and a window of the
// toolkit's that is modal without telling the dialog state) is kept, and opened once the dialog has ended, in the
// order it came: the library first, then the program into it.
TEST_F(CommandLineProcessing, HandedOverLinesWaitForTheDialogAndOpenInTheOrderTheyCame)
{
    // Returns once what was posted before has been handled.
    for (const bool toolkitWindow : {false, true})
    {
        SCOPED_TRACE(toolkitWindow ? "a modal window of the toolkit" : "a dialog of the program");
        x47390_data::DataCenter::getInstance()->getLibraryData().initialise();
        application::DataEditStatus::getInstance()->setEdited(false);
        application::LastSavedFileStatus::getInstance()->setFile({});
        ui::SelectedProgramStatus::getInstance()->setSelection({0});
        juce::Component modal;
        if (toolkitWindow)
            modal.enterModalState(false);
        else
            ui::ModalDialogState::getInstance()->setModalDialogOpen(true);

        x47390_application::HandedOverCommandLines lines(startup);
        EXPECT_EQ(lines.take(quoted(libraryFile())), "");
        EXPECT_EQ(lines.take(quoted(programFile())), "");
        testsupport::drainMessageLoop();
        EXPECT_NE(programName(0), "FromFile");
        EXPECT_EQ(lines.getNumWaiting(), 2u);

        if (toolkitWindow)
            modal.exitModalState(0);
        else
            ui::ModalDialogState::getInstance()->setModalDialogOpen(false);
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return lines.getNumWaiting() == 0; }));
        EXPECT_EQ(application::LastSavedFileStatus::getInstance()->getFile(), libraryFile());
        EXPECT_EQ(programName(0), "Loaded");
    }
}

// However long a dialog waits, the lines kept are bounded: one more is refused with the reason, which the later
// start shows.
TEST_F(CommandLineProcessing, HandedOverLinesBeyondTheBoundAreRefused)
{
    ui::ModalDialogState::getInstance()->setModalDialogOpen(true);
    x47390_application::HandedOverCommandLines lines(startup);
    for (size_t i = 0; i < x47390_application::HandedOverCommandLines::maximumWaiting; ++i)
        ASSERT_EQ(lines.take(quoted(presetFile())), "");
    EXPECT_EQ(lines.take(quoted(libraryFile())), "too many files wait to be opened");
    EXPECT_EQ(lines.getNumWaiting(), x47390_application::HandedOverCommandLines::maximumWaiting);
}

TEST_F(CommandLineProcessing, CancelledDiscardQuestionOpensNothingButStillMarks)
{
    application::DataEditStatus::getInstance()->setEdited(true);
    CommandLineProcessor(startup).process(quoted(libraryFile())); // the script answers Cancel
    EXPECT_NE(programName(0), "FromFile");
    EXPECT_TRUE(startup.openedFromCommandLine);
}
