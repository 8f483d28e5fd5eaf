/*
 * Tests the preferences store: where its file lives under XDG_CONFIG_HOME or HOME/.config, that it
 * starts empty, and that it keeps values, entry order and text form across a save and reload. It
 * also checks that keys match without regard to case, damaged files load as empty, stored texts
 * read as bools and ints, and saves go through a temporary file that neither a failed nor a
 * cut-short save leaves behind. The fixture points XDG_CONFIG_HOME at a temporary folder and
 * deletes the singleton before and after each test, so each getInstance builds a store from that
 * folder's file and reload stands for a restart. One further test checks that change notices to
 * observers merge into one call.
 */
#include "settings/PreferencesData.h"
#include "settings/PreferencesDataChangeBroadcaster.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusualFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

using x47390_preferences::PreferencesData;

namespace
{
// Each test gets its own config home and a store made fresh from it.
class PreferencesDataTest : public ::testing::Test
{
protected:
    // The leftover instance goes before XDG_CONFIG_HOME changes, so the next getInstance makes a
    // store from this test's folder.
    void SetUp() override
    {
        deleteStore();
        setenv("XDG_CONFIG_HOME", configHome().getFullPathName().toRawUTF8(), 1);
    }

    // Deleting here as well leaves no store tied to this test's folder for the next test to pick
    // up.
    void TearDown() override { deleteStore(); }

    // getInstanceWithoutCreating gives null when no store exists, and deleting null does nothing,
    // so this may run any number of times.
    static void deleteStore() { delete PreferencesData::getInstanceWithoutCreating(); }

    // Deletes the store (which saves it) and makes it again from the file.
    static PreferencesData& reload()
    {
        deleteStore();
        return *PreferencesData::getInstance();
    }

    // The expected locations, compared with getPreferencesFolder and getPreferencesFile in the
    // first test and used to write and read the file directly.
    juce::File configHome() const { return temp.file("config"); }
    juce::File folder() const { return configHome().getChildFile("VEXO sonavire Sound Librarian"); }
    juce::File file() const { return folder().getChildFile("PreferencesData.xml"); }

    // A failed ASSERT inside this void helper ends only the helper, so the calling test goes on
    // with whatever file there is.
    void writeFile(const std::string& bytes) const
    {
        ASSERT_TRUE(folder().createDirectory());
        ASSERT_TRUE(file().replaceWithData(bytes.data(), bytes.size()));
    }

    testsupport::TemporaryFolder temp;
};
} // namespace

TEST_F(PreferencesDataTest, FirstUseCreatesTheFolderAndStartsEmpty)
{
    // The config home does not exist yet, so getInstance has to create the whole folder chain
    // itself.
    ASSERT_FALSE(configHome().exists());

    auto& store = *PreferencesData::getInstance();

    EXPECT_TRUE(folder().isDirectory());
    EXPECT_EQ(PreferencesData::getPreferencesFolder(), folder());
    EXPECT_EQ(PreferencesData::getPreferencesFile(), file());
    EXPECT_EQ(store.getRoot().getTagName(), "PreferencesData");
    EXPECT_EQ(store.getRoot().getNumChildElements(), 0);
    // With no entries each getter hands back its default; the two AutoReceive checks get opposite
    // defaults back, so no such entry exists.
    EXPECT_EQ(store.getValue("MidiInPort", "fallback"), "fallback");
    EXPECT_EQ(store.getIntValue("ProgramListHeight", 25), 25);
    EXPECT_TRUE(store.getBoolValue("AutoReceive", true));
    EXPECT_FALSE(store.getBoolValue("AutoReceive", false));
}

TEST_F(PreferencesDataTest, FolderIsMadeAgainWhenRemovedMeanwhile)
{
    // The store is made, and its folder created, first; only then is the whole config home
    // removed.
    PreferencesData::getInstance();
    ASSERT_TRUE(configHome().deleteRecursively());

    // Asking for the folder again must create it anew.
    EXPECT_TRUE(PreferencesData::getPreferencesFolder().isDirectory());
}

TEST_F(PreferencesDataTest, UnsetConfigHomeFallsBackToDotConfigInHome)
{
    // Without XDG_CONFIG_HOME the folder is expected under $HOME/.config, and asking for it
    // creates it there.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", temp.file("home").getFullPathName().toRawUTF8(), 1);

    EXPECT_EQ(PreferencesData::getPreferencesFolder(), temp.file("home/.config/VEXO sonavire Sound Librarian"));
    EXPECT_TRUE(temp.file("home/.config/VEXO sonavire Sound Librarian").isDirectory());
}

TEST_F(PreferencesDataTest, RoundTripKeepsValuesOrderAndTextForm)
{
    auto& store = *PreferencesData::getInstance();
    // MidiPortAutoScan and MidiInPort come in as defaults first; the later setBoolValue on the
    // existing entry must change its value but not move it, which the order check below relies on.
    store.setDefaultBoolValue("MidiPortAutoScan", true);
    store.setDefaultValue("MidiInPort", "");
    store.setIntValue("ProgramListHeight", 25);
    // Angle brackets, ampersand and quotes must survive the XML escaping on save and the
    // unescaping on load.
    store.setValue("MidiOutPort", "Device <1> & \"A\"");
    store.setBoolValue("ShowPresetWindow", false);
    // A negative number must come back unchanged.
    store.setIntValue("MainWindowPositionX", -12);
    store.setBoolValue("MidiPortAutoScan", false); // present: keeps its place

    auto& reloaded = reload();

    const auto text = file().loadFileAsString();
    // The file is expected with an XML declaration, CRLF line ends, two-space indentation and a
    // false bool written as "0".
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE(text.contains("\r\n  <MidiPortAutoScan Value=\"0\"/>\r\n")) << text;

    // Entry order after reload must be the order of first insertion: the two defaults, then the
    // four set values.
    juce::StringArray order;
    for (auto* child : reloaded.getRoot().getChildIterator())
        order.add(child->getTagName());
    EXPECT_EQ(order.joinIntoString(","),
              "MidiPortAutoScan,MidiInPort,ProgramListHeight,MidiOutPort,ShowPresetWindow,MainWindowPositionX");

    EXPECT_FALSE(reloaded.getBoolValue("MidiPortAutoScan", true));
    EXPECT_EQ(reloaded.getValue("MidiInPort", "x"), "");
    EXPECT_EQ(reloaded.getIntValue("ProgramListHeight", 0), 25);
    EXPECT_EQ(reloaded.getValue("MidiOutPort", ""), "Device <1> & \"A\"");
    EXPECT_FALSE(reloaded.getBoolValue("ShowPresetWindow", true));
    EXPECT_EQ(reloaded.getIntValue("MainWindowPositionX", 0), -12);
}

TEST_F(PreferencesDataTest, KeysMatchIgnoringCaseAndKeepTheirWrittenTag)
{
    // A root that is not PreferencesData, two entries whose tags differ only in case, and one
    // entry with no Value attribute.
    writeFile("<?xml version=\"1.0\"?>\n<Settings><midiinport Value=\"In A\"/><MIDIINPORT Value=\"second\"/>"
              "<MidiOutPort/></Settings>");
    auto& store = *PreferencesData::getInstance();

    EXPECT_EQ(store.getRoot().getTagName(), "Settings"); // any root name is accepted
    // Both midiinport and MIDIINPORT match MidiInPort; the first in the file wins.
    EXPECT_EQ(store.getValue("MidiInPort", ""), "In A"); // the first match counts

    // Setting under yet another spelling updates the first matching entry in place: its tag stays
    // lower case and the count stays at 3, so no child is added.
    store.setValue("MIDIInPort", "In B");
    EXPECT_EQ(store.getRoot().getChildElement(0)->getTagName(), "midiinport");
    EXPECT_EQ(store.getValue("midiINport", ""), "In B");
    EXPECT_EQ(store.getRoot().getNumChildElements(), 3);

    // An entry without a value gives the caller's default and counts as present for defaults.
    EXPECT_EQ(store.getValue("MidiOutPort", "none"), "none");
    EXPECT_EQ(store.getIntValue("MidiOutPort", 7), 7);
    // Since a matching entry exists, setDefaultValue neither fills in its value nor adds a second
    // one.
    store.setDefaultValue("midioutport", "Out");
    EXPECT_EQ(store.getValue("MidiOutPort", "none"), "none");
    EXPECT_EQ(store.getRoot().getNumChildElements(), 3);
}

TEST_F(PreferencesDataTest, DamagedFilesLoadEmptyAndAreReplacedOnSave)
{
    // Empty input, plain text, a tag cut off before it closes, raw control bytes and a NUL inside
    // an element; the last two are built with explicit lengths so their NUL bytes are kept.
    const std::string damaged[] = {"", "this is not xml", "<PreferencesData><AutoReceive Value=\"1\"",
                                   std::string("\x00\x01\x02\x03", 4), std::string("<A>\0</A>", 8)};

    for (const auto& text : damaged)
    {
        // Traced by length because the texts may hold unprintable bytes; the five lengths 0, 15,
        // 39, 4 and 8 all differ, so each names its case.
        SCOPED_TRACE(juce::String(text.size()));
        // The previous round's store is deleted, and so saved, before the damaged file is written,
        // so that file is what the next getInstance reads.
        deleteStore();
        writeFile(text);

        // Whatever the damage, the store is expected to start with an empty PreferencesData root.
        auto& store = *PreferencesData::getInstance();
        EXPECT_EQ(store.getRoot().getTagName(), "PreferencesData");
        EXPECT_EQ(store.getRoot().getNumChildElements(), 0);

        store.setDefaultBoolValue("AutoReceive", true);
        // reload saves over the damaged file and reads it back, so the value must come through a
        // file the store can parse.
        EXPECT_TRUE(reload().getBoolValue("AutoReceive", false));
    }
}

TEST_F(PreferencesDataTest, TypedReadingOfStoredTexts)
{
    struct Case
    {
        const char* text;
        bool asBool;
        int asInt;
    };
    // Each row gives a stored text and its expected readings; the defaults passed below are the
    // opposite bool and 12345, so a reading that falls back to its default fails. The rows pin
    // where the readings part: "2" reads as false yet as 2, "12ab3" as true and 12, and
    // out-of-range numbers clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {"1", true, 1},
        {"0", false, 0},
        {"true", true, 0},
        {"Yes", true, 0},
        {" \t\n1", true, 1},
        {"on", false, 0},
        {"2", false, 2},
        {"", false, 0},
        {"  -37px", false, -37},
        {"+8", false, 8},
        {"abc", false, 0},
        {"12ab3", true, 12},
        {"99999999999", false, INT_MAX},
        {"-99999999999", false, INT_MIN},
    };

    auto& store = *PreferencesData::getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The same key is overwritten each round, so only this case's text is stored when it is
        // read.
        store.setValue("Key", c.text);
        EXPECT_EQ(store.getBoolValue("Key", !c.asBool), c.asBool);
        EXPECT_EQ(store.getIntValue("Key", 12345), c.asInt);
    }
}

TEST_F(PreferencesDataTest, SaveWritesThroughATemporaryFileAndLeavesNoneBehind)
{
    writeFile("<PreferencesData><Old Value=\"1\"/></PreferencesData>");
    auto& store = *PreferencesData::getInstance();
    store.setValue("New", "2");
    store.save();

    // Only PreferencesData.xml may remain in the folder: no temporary file is left after the save.
    EXPECT_EQ(folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    auto reread = juce::parseXML(file());
    ASSERT_NE(reread, nullptr);
    // Parsing the file directly, not through the store, shows the saved text is complete XML
    // holding the new entry.
    EXPECT_NE(reread->getChildByName("New"), nullptr);
}

TEST_F(PreferencesDataTest, FailedSaveKeepsThePreviousFile)
{
    const std::string previous = "<PreferencesData><Old Value=\"1\"/></PreferencesData>";
    writeFile(previous);
    auto& store = *PreferencesData::getInstance();
    // 4000 characters make the save far larger than the 64-byte limit set below, so it cannot fit.
    store.setValue("New", juce::String::repeatedString("x", 4000));

    // A disk that fills up while writing: files may not grow beyond 64 bytes during the save.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    store.save();
    // Limit and handler are restored right after the save and before any assertion, so the test's
    // own output and later files are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The old file must be untouched and the partly written temporary gone.
    EXPECT_EQ(file().loadFileAsString(), juce::String(previous));
    EXPECT_EQ(folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST(PreferencesDataChangeBroadcaster, TriggersCoalesceIntoOneCallPerObserver)
{
    // Counts calls so the test can see how many notices each observer received.
    struct Observer : application::PreferencesDataChangeBroadcasterObserver
    {
        int calls = 0;
        void preferencesDataChanged() override { ++calls; }
    };

    auto* broadcaster = application::PreferencesDataChangeBroadcaster::getInstance();
    Observer first, second;
    broadcaster->addListener(&first);
    broadcaster->addListener(&second);

    // Two change requests arrive before the message loop runs: a triggered async update and a
    // direct change callback.
    broadcaster->triggerAsyncUpdate();
    // changeListenerCallback is called directly, with no broadcaster argument, as a second source
    // of the same notice.
    broadcaster->changeListenerCallback(nullptr);
    testsupport::drainMessageLoop();

    // The two requests are merged: each observer is called once.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);

    // A removed observer gets no further calls while the remaining one does.
    broadcaster->removeListener(&first);
    broadcaster->triggerAsyncUpdate();
    testsupport::drainMessageLoop();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 2);
    // The observers live on this test's stack, so both are taken off the shared instance before
    // the test returns.
    broadcaster->removeListener(&second);
}

// At start the folder loses what saves that a crash cut short left behind (of this version's naming and of
// the earlier one's); a save replaces the file and makes the rename lasting by flushing the folder.
TEST_F(PreferencesDataTest, StartRemovesStaleTemporariesAndASaveFlushesTheFolder)
{
    // A file with one entry, which must still be read after the clean-up at start.
    writeFile("<PreferencesData><Kept Value=\"1\"/></PreferencesData>");
    const auto ended = juce::String(testsupport::endedProcessId());
    // Names the start-up clean-up is expected to delete, in both the dot-prefixed .tmp form and
    // the _temp<hex>.xml form.
    const juce::StringArray stale{".PreferencesData.xml.sonavire-librarian-000000000000009a.tmp",
                                  ".Other.xml.sonavire-librarian-00000000000000ff.tmp",
                                  "PreferencesData_temp1a2b3c4d.xml", "PreferencesData_tempff2.xml"};
    // Look-alike names that must survive: one built with the id from endedProcessId, one with 1 in
    // that place, a _temp name whose tail is not hex, one with an empty tail and one with another
    // base name.
    const juce::StringArray kept{".PreferencesData.xml." + ended + "-9a.tmp", ".PreferencesData.xml.1-9a.tmp",
                                 "PreferencesData_tempNotHex.xml", "PreferencesData_temp.xml", "Other_temp1a.xml"};
    for (const auto& name : stale)
        ASSERT_TRUE(folder().getChildFile(name).replaceWithText("partial"));
    for (const auto& name : kept)
        ASSERT_TRUE(folder().getChildFile(name).replaceWithText("keep"));

    // reload stands for a new start, which is when the clean-up runs.
    auto& store = reload();
    for (const auto& name : stale)
        EXPECT_FALSE(folder().getChildFile(name).exists()) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(folder().getChildFile(name).exists()) << name;
    // The real file is left in place and still read.
    EXPECT_EQ(store.getIntValue("Kept", 0), 1);

    store.setValue("Saved", "2");
    // The recorder is created just before the save, so the folder must be the last path flushed by
    // that save.
    const testsupport::FsyncRecorder flushes;
    store.save();
    ASSERT_FALSE(flushes.paths().empty());
    EXPECT_EQ(flushes.paths().back(), folder().getFullPathName().toStdString());
    EXPECT_TRUE(file().loadFileAsString().contains("Saved"));
}
