// The start-up routine: defaults, debug markers, text styles, the program-list font rule, the factory
// presets, the Japanese words, the undo limits and the automatic receive.
#include "app/ApplicationStartup.h"
#include "app/ApplicationStartupProcess.h"
#include "app/FileCommands.h"
#include "data/ApplicationUndoManager.h"
#include "data/DataCenter.h"
#include "data/ProgramEditActions.h"
#include "files/PresetFileManager.h"
#include "midi/MidiDeviceManager.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/CurrentLanguageModel.h"
#include "settings/DebugModeModel.h"
#include "settings/PreferencesData.h"
#include "tests/support/TestSupport.h"
#include "ui/kit/FontLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

using x47390_preferences::PreferencesData;

TEST(ProgramListFontRule, IsSixTenthsOfTheRowHeightTruncated)
{
    // Row height times 0.6, truncated: 21 gives 12.6, so 12; 25 gives 15; 35 gives 21.
    const std::pair<int, int> cases[] = {{20, 12}, {21, 12}, {25, 15}, {30, 18}, {35, 21}, {40, 24}};
    for (const auto& [rowHeight, fontHeight] : cases)
        EXPECT_EQ(x47390_application::getProgramListFontHeight(rowHeight), fontHeight) << rowHeight;
}

namespace
{
// A fresh preferences folder and fresh stores for each start-up.
class StartupRoutine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pointing the config home at a temporary folder gives each start an empty preferences
        // folder.
        setenv("XDG_CONFIG_HOME", configHome().getFullPathName().toRawUTF8(), 1);
        // Deleting the singletons makes the next getInstance build fresh ones that read the new
        // folder.
        resetStores();
        x47390_application::CurrentLanguageModel::getInstance()->language = 0;
    }

    void TearDown() override
    {
        // Removing the mappings keeps the Japanese words set by one test from reaching later
        // tests' TRANS calls.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        x47390_application::CurrentLanguageModel::getInstance()->language = 0;
        resetStores();
    }

    static void resetStores()
    {
        // Deleting a null pointer does nothing, so this is harmless when a store was never
        // created.
        delete x47390_file::PresetFileManager::getInstanceWithoutCreating();
        delete PreferencesData::getInstanceWithoutCreating();
        delete ui::FontLibrary::getInstanceWithoutCreating();
    }

    // Runs the routine and returns what it printed.
    static std::string start()
    {
        ::testing::internal::CaptureStdout();
        // Anything the routine writes to standard output is captured and returned, so a test can
        // require silence.
        initializeApplicationState();
        return ::testing::internal::GetCapturedStdout();
    }

    juce::File configHome() const { return temp.file("config"); }
    // The preferences file and the preset folder live in this folder under the config home.
    juce::File folder() const { return configHome().getChildFile("VEXO sonavire Sound Librarian"); }

    testsupport::TemporaryFolder temp;
};

juce::StringArray keysOf(const juce::XmlElement& root)
{
    juce::StringArray keys;
    // Tags are read in document order, so a comparison checks the order of the defaults as well as
    // their values.
    for (const auto* child : root.getChildIterator())
        keys.add(child->getTagName() + "=" + child->getStringAttribute("Value"));
    return keys;
}
} // namespace

TEST_F(StartupRoutine, FirstStartWritesTheDefaultsInOrderAndPrintsNothing)
{
    EXPECT_EQ(start(), "");
    // Eight defaults are written, with empty port names and a folder path still unset.
    EXPECT_EQ(keysOf(PreferencesData::getInstance()->getRoot()),
              (juce::StringArray{"MidiPortAutoScan=1", "AutoReceive=1", "WarnBeforeWriting=1", "MidiInPort=",
                                 "MidiOutPort=", "LastSavedFolder=", "ShowPresetWindow=0", "ProgramListHeight=25"}));
    EXPECT_EQ(midi::MidiDeviceManager::getInstance()->familyCode, 0x0135);
}

TEST_F(StartupRoutine, DefaultsNeverOverwriteAndPortsFollowTheManualSetting)
{
    ASSERT_TRUE(folder().createDirectory());
    // The stored file spells one tag in lower case with the value "yes", turns off the automatic
    // port search and names both ports.
    ASSERT_TRUE(folder().getChildFile("PreferencesData.xml")
                    .replaceWithText("<?xml version=\"1.0\"?><PreferencesData><showpresetwindow Value=\"yes\"/>"
                                     "<MidiPortAutoScan Value=\"0\"/><MidiInPort Value=\"In - Port 1\"/>"
                                     "<MidiOutPort Value=\"Out - Port 1\"/></PreferencesData>"));
    start();

    const auto& root = PreferencesData::getInstance()->getRoot();
    // Four stored elements plus the four missing defaults give eight: the lower-case tag counts as
    // ShowPresetWindow, so no second element is added.
    EXPECT_EQ(root.getNumChildElements(), 8);
    EXPECT_EQ(root.getChildElement(0)->getTagName(), "showpresetwindow"); // kept as written, not doubled
    EXPECT_TRUE(PreferencesData::getInstance()->getBoolValue("ShowPresetWindow", false));
    auto* devices = midi::MidiDeviceManager::getInstance();
    // With the automatic search off, the stored port names are taken as they are.
    EXPECT_FALSE(devices->isAutoScan);
    EXPECT_EQ(devices->midiInPortName, "In - Port 1");
    EXPECT_EQ(devices->midiOutPortName, "Out - Port 1");
    // The device manager is not among the reset stores, so its flag is put back for later tests.
    devices->isAutoScan = true;
}

TEST_F(StartupRoutine, MarkerFilesSwitchOnTheDebugFeatures)
{
    // The first pass creates both marker files and the second deletes them, so the flags must
    // follow each time.
    for (const bool present : {true, false})
    {
        ASSERT_TRUE(folder().createDirectory());
        for (const auto* name : {x47390_application::developerModeMarkerFile, x47390_application::debugModeMarkerFile})
            ASSERT_TRUE(present ? folder().getChildFile(name).create().wasOk() : folder().getChildFile(name).deleteFile());
        start();
        const auto* debug = x47390_application::DebugModeModel::getInstance();
        EXPECT_EQ(debug->isDeveloperMode, present);
        EXPECT_EQ(debug->isDebugMode, present);
        // Resetting the stores makes the second pass read the folder afresh.
        resetStores();
    }
}

TEST_F(StartupRoutine, TextStylesAreRegisteredOnceWithTheListFontsFollowingTheRowHeight)
{
    start();
    auto* fonts = ui::FontLibrary::getInstance();
    // 33 styles are registered; a name registered twice keeps its first entry, as TabBarButton's
    // 12 shows.
    EXPECT_EQ(fonts->fonts.size(), 33u);
    EXPECT_FLOAT_EQ(fonts->getFont("TabBarButton").getHeight(), 12.0f); // the second registration is dropped
    // The list styles take 15 from the default row height of 25; styles outside the lists keep
    // their own fixed heights.
    EXPECT_FLOAT_EQ(fonts->getFont("ProgramListName").getHeight(), 15.0f);
    EXPECT_FLOAT_EQ(fonts->getFont("PresetListItemProgram").getHeight(), 15.0f);
    EXPECT_FLOAT_EQ(fonts->getFont("FavoriteDisplayNumber").getHeight(), 18.0f); // not a list style
    EXPECT_FLOAT_EQ(fonts->getFont("HeaderProgDisplay").getHeight(), 20.0f);
    EXPECT_EQ(fonts->getFont("AlertWindow").getTypefaceName(), "Arial Unicode MS");
}

TEST_F(StartupRoutine, StoredRowHeightOutsideTheDialogsRangeIsBroughtIntoIt)
{
    struct Case
    {
        const char* stored;
        int rowHeight;
        float fontHeight;
    };
    // The stored value is clamped to 20 to 40, and anything unreadable becomes 20: 5 and -3 become
    // 20, 400 becomes 40, and "abc" becomes 20; the font height follows the clamped value, so 40
    // gives 24.
    const Case cases[] = {{"21", 21, 12.0f}, {"5", 20, 12.0f}, {"400", 40, 24.0f}, {"-3", 20, 12.0f}, {"abc", 20, 12.0f}};
    for (const auto& entry : cases)
    {
        ASSERT_TRUE(folder().createDirectory());
        ASSERT_TRUE(folder().getChildFile("PreferencesData.xml")
                        .replaceWithText(juce::String("<PreferencesData><ProgramListHeight Value=\"") + entry.stored
                                         + "\"/></PreferencesData>"));
        start();
        // The clamped value is written back to the preferences, not only used for the font.
        EXPECT_EQ(PreferencesData::getInstance()->getIntValue("ProgramListHeight", 0), entry.rowHeight) << entry.stored;
        EXPECT_FLOAT_EQ(ui::FontLibrary::getInstance()->getFont("ProgramListNumber").getHeight(), entry.fontHeight)
            << entry.stored;
        resetStores();
    }
}

TEST_F(StartupRoutine, FactoryPresetsAreInstalledOnlyIntoAnEmptyIndexWithoutTemporaryLeftovers)
{
    const auto temporary = temp.file("tmp");
    ASSERT_TRUE(temporary.createDirectory());
    const auto previousTemporary = juce::SystemStats::getEnvironmentVariable("TMPDIR", {});
    // Temporary files go to a folder of the test's own, so leftovers from the install can be
    // counted.
    setenv("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

    start();
    const auto presets = folder().getChildFile("Preset Data");
    // The empty preset folder receives exactly one factory preset file.
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFiles, "*.isnvrpreset"), 1);
    // The libraries are read once the message loop runs.
    ASSERT_TRUE(testsupport::runMessageLoopUntil(
        [] { return !x47390_file::PresetFileManager::getInstance()->isReadingPresetLibraries(); }));
    EXPECT_EQ(x47390_data::DataCenter::getInstance()->getPresetLibrary().getNumPresetData(), 1);
    EXPECT_EQ(temporary.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    // An index that lists a library, even one whose file is gone, is not filled again.
    presets.getChildFile("SNVR-FACTORY-0001.isnvrpreset").deleteFile();
    for (auto& file : presets.findChildFiles(juce::File::findFiles, false, "*.isnvrpreset"))
        file.deleteFile();
    resetStores();
    start();
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFiles, "*.isnvrpreset"), 0);

    // TMPDIR is restored, or unset if it had no value before.
    if (previousTemporary.isEmpty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", previousTemporary.toRawUTF8(), 1);
}

TEST_F(StartupRoutine, JapaneseUsersGetTheToolkitsWordsInJapanese)
{
    start();
    // With language 0 no mappings are installed, so TRANS returns the text unchanged.
    EXPECT_EQ(TRANS("Cancel"), "Cancel");
    x47390_application::CurrentLanguageModel::getInstance()->language = 1;
    resetStores();
    start();
    // Language 1 installs Japanese mappings at start; "OK" has no entry, so it stays as it is.
    EXPECT_EQ(TRANS("Cancel"), juce::String::fromUTF8("キャンセル"));
    EXPECT_EQ(TRANS("Select All"), juce::String::fromUTF8("すべてを選択"));
    EXPECT_EQ(TRANS("OK"), "OK");
}

TEST_F(StartupRoutine, UndoKeepsFarMoreThanTheToolkitsDefault)
{
    start();
    auto* undo = application::ApplicationUndoManager::getInstance();
    // The history is cleared first, so the count covers only the loads below.
    undo->clearUndoHistory();
    // 100 program loads of 772 units each: beyond 30,000 units, within 2,000,000.
    for (int i = 0; i < 100; ++i)
    {
        undo->beginNewTransaction("LoadProgram");
        undo->perform(new x47390_action::SetProgramDataAction(i, x47390_data::ProgramData()));
    }
    int steps = 0;
    while (undo->undo())
        ++steps;
    // All 100 loads can be undone, so the raised limits kept every transaction.
    EXPECT_EQ(steps, 100);
    // Later tests start with an empty history.
    undo->clearUndoHistory();
}

namespace
{
class StartupProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", temp.file("config").getFullPathName().toRawUTF8(), 1);
        delete PreferencesData::getInstanceWithoutCreating();
    }
    void TearDown() override { delete PreferencesData::getInstanceWithoutCreating(); }

    testsupport::TemporaryFolder temp;
    juce::Array<int> invoked;
    // Per command: whether its transfer takes the last search's outcome as it is.
    juce::Array<bool> lastSearchTaken;
    // Whether the invoked commands' transfers succeed.
    bool transfersSucceed = true;
    // Declared after the arrays and flag it uses, so it is built after them and destroyed before
    // them. The callback records each command id and whether the last search was current at that
    // call, and reports transfersSucceed.
    x47390_application::ApplicationStartupProcess process{[this](int id)
                                                          {
                                                              invoked.add(id);
                                                              lastSearchTaken.add(midi::MidiDeviceManager::getInstance()
                                                                                      ->lastSearchIsCurrent);
                                                              return transfersSucceed;
                                                          }};
};
} // namespace

TEST_F(StartupProcess, TheFirstSearchEndReceivesLibraryThenUserDataOnce)
{
    auto* devices = midi::MidiDeviceManager::getInstance();
    // Two search ends in a row must still start only one receive sequence.
    devices->scanFinished(); // the end of a search reaches every listener
    devices->scanFinished();
    // The receives run from the message loop, so nothing is invoked until it is drained.
    testsupport::drainMessageLoop();
    EXPECT_EQ(invoked, (juce::Array<int>{x47390_menu::cmdReceiveLibrary, x47390_menu::cmdReceiveUserData}));
    EXPECT_TRUE(process.startupDone);
    // The library's receive follows the search at start: when that found nothing, it says so without searching
    // again. Later transfers search again.
    EXPECT_EQ(lastSearchTaken[0], true);
    EXPECT_FALSE(devices->lastSearchIsCurrent);

    // Once startup is done, a search end starts nothing.
    devices->scanFinished(); // a later search never receives again
    testsupport::drainMessageLoop();
    EXPECT_EQ(invoked.size(), 2);
}

// Without an instrument the library's receive says so; the user data's would only say it again.
TEST_F(StartupProcess, AFailedLibraryReceiveIsNotFollowedByTheUserDataReceive)
{
    // With failing transfers the library receive fails, so the user data receive is skipped, yet
    // startup still counts as done.
    transfersSucceed = false;
    midi::MidiDeviceManager::getInstance()->scanFinished();
    testsupport::drainMessageLoop();
    EXPECT_EQ(invoked, (juce::Array<int>{x47390_menu::cmdReceiveLibrary}));
    EXPECT_TRUE(process.startupDone);
}

// A quit asked while the start's search runs goes first once it ends: the user asked to leave, not to hear that
// no instrument was found.
TEST_F(StartupProcess, AQuitAskedDuringTheSearchGoesBeforeTheReceive)
{
    int quits = 0;
    // The quit hook counts requests instead of quitting.
    x47390_menu::setQuitRequest([&quits] { ++quits; });
    // With a search marked in progress, Exit does not quit at once and reports false.
    midi::midiDeviceScanInProgress = true;
    EXPECT_FALSE(x47390_menu::performFileCommand(x47390_menu::cmdExit));
    midi::MidiDeviceManager::getInstance()->scanFinished();
    testsupport::drainMessageLoop();
    // The hook is cleared before the counter it captures goes out of scope.
    x47390_menu::setQuitRequest({});
    EXPECT_EQ(quits, 1);
    // The quit went first and no receive followed.
    EXPECT_TRUE(invoked.isEmpty());
    EXPECT_TRUE(process.startupDone);
}

TEST_F(StartupProcess, NothingIsReceivedAfterACommandLineFileOrWithAutoReceiveOff)
{
    // Each process adds a device listener while it exists, so the count shows it registers and
    // unregisters.
    const int listeners = midi::MidiDeviceManager::getInstance()->getNumListeners();
    for (const bool fromCommandLine : {true, false})
    {
        x47390_application::ApplicationStartupProcess other(
            [this](int id)
            {
                invoked.add(id);
                return true;
            });
        EXPECT_EQ(midi::MidiDeviceManager::getInstance()->getNumListeners(), listeners + 1);
        // The first pass opens from the command line with AutoReceive on, the second has
        // AutoReceive off; neither may receive.
        other.openedFromCommandLine = fromCommandLine;
        PreferencesData::getInstance()->setBoolValue("AutoReceive", fromCommandLine);
        // The update is triggered directly, without a search end, and the drain runs it.
        other.triggerAsyncUpdate();
        testsupport::drainMessageLoop();
        EXPECT_TRUE(other.startupDone);
    }
    // Both processes have been destroyed, so the listener count is back where it started.
    EXPECT_EQ(midi::MidiDeviceManager::getInstance()->getNumListeners(), listeners);
    EXPECT_TRUE(invoked.isEmpty());
}
