/*
 * Tests CJQZResource, whose instance reads LocalizableStrings.xml from the folder that
 * SONAVIRE_RESOURCES names, preferring a copy in a language folder chosen from LC_ALL, LC_MESSAGES
 * and LANG. The fixture points that variable at a temporary folder, saves and restores the four
 * variables, and deletes the instance around each test, so each call to fresh() builds an instance
 * that reads the current files and variables. Other tests cover loadResourceFile, which copies a
 * file's raw bytes into a caller's buffer and reports its size, and the table shipped with the
 * program.
 */
#include "settings/CJQZResource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
// Each test points the resource folder at its own temporary folder and sets the language.
class CJQZResourceTest : public ::testing::Test
{
protected:
    // An instance left by an earlier test would answer from another folder, so it is deleted
    // first. Only variables that are set go into saved, so TearDown can tell an unset variable
    // from an empty one.
    void SetUp() override
    {
        deleteLookup();
        for (const char* name : changedVariables)
            if (const char* value = std::getenv(name))
                saved[name] = value;
        // The LC_ variables are removed and LANG is fixed so that the plain table is read unless a
        // test changes them: there is no en folder here.
        setenv("SONAVIRE_RESOURCES", temp.get().getFullPathName().toRawUTF8(), 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "en_GB.UTF-8", 1);
    }

    // The other tests of the binary find the program's own texts again.
    void TearDown() override
    {
        // Deleted again so that the next test, or another test of the binary, does not get an
        // instance that read this test's temporary folder.
        deleteLookup();
        for (const char* name : changedVariables)
        {
            if (const auto it = saved.find(name); it != saved.end())
                setenv(name, it->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }

    static constexpr const char* changedVariables[] = {"SONAVIRE_RESOURCES", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::string> saved;

    static void deleteLookup() { delete CJQZResource::getInstanceWithoutCreating(); }

    static CJQZResource& fresh()
    {
        deleteLookup();
        return *CJQZResource::getInstance();
    }

    // Writes the bytes as they are (UTF-8 or not).
    void writeTable(const juce::String& relativePath, const std::string& bytes) const
    {
        // The relative path may include a folder, as ja.lproj/LocalizableStrings.xml does, so the
        // parent is created first.
        const auto file = temp.file(relativePath);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    }

    testsupport::TemporaryFolder temp;
};
} // namespace

TEST_F(CJQZResourceTest, KeysMatchIgnoringCaseAndTheFirstEntryWins)
{
    // commonok differs from CommonOK only in case and comes later, so it must lose; the first
    // CommonCancel has no Text and still shadows the later one. The last entry checks that the
    // bytes are read as UTF-8.
    writeTable("LocalizableStrings.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Strings>\n"
               "  <CommonOK Text=\"OK\"/>\n"
               "  <commonok Text=\"second\"/>\n"
               "  <CommonCancel/>\n"
               "  <CommonCancel Text=\"later\"/>\n"
               "  <Japanese Text=\"\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab\"/>\n"
               "</Strings>\n");
    auto& lookup = fresh();

    EXPECT_EQ(lookup.getString("CommonOK"), "OK");
    EXPECT_EQ(lookup.getString("commonok"), "OK");
    EXPECT_EQ(lookup.getString("COMMONOK"), "OK");
    EXPECT_EQ(lookup.getString("CommonCancel"), ""); // no Text: a later entry is not consulted
    EXPECT_EQ(lookup.getString("Missing"), "");
    EXPECT_EQ(lookup.getString(""), "");
    EXPECT_EQ(lookup.getString("Japanese"),
              juce::String::fromUTF8("\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab"));
}

TEST_F(CJQZResourceTest, MissingEmptyOrMalformedTablesAnswerEmptyTexts)
{
    // No file, an empty file, a table cut off inside a tag, text that is not XML, and an attribute
    // whose bytes are not valid UTF-8: each must give an empty text.
    const char* tables[] = {nullptr, "", "<Strings><CommonOK Text=\"OK\"", "not xml at all",
                            "<Strings><CommonOK Text=\"\xff\xfe\"/></Strings>"};

    for (const char* text : tables)
    {
        SCOPED_TRACE(text == nullptr ? "(no file)" : text);
        // The previous case's file is removed so that the case that writes nothing finds no table.
        temp.file("LocalizableStrings.xml").deleteFile();
        if (text != nullptr)
            writeTable("LocalizableStrings.xml", text);

        EXPECT_EQ(fresh().getString("CommonOK"), "");
    }
}

TEST_F(CJQZResourceTest, LanguageVariantIsPreferredWhenPresent)
{
    // The de folder holds another file but not the table, so German falls back to the plain table.
    writeTable("LocalizableStrings.xml", "<S><CommonOK Text=\"OK\"/></S>");
    writeTable("ja.lproj/LocalizableStrings.xml", "<S><CommonOK Text=\"ja-OK\"/></S>");
    writeTable("de.lproj/Other.xml", "<S/>");

    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // The cases show the order LC_ALL, then LC_MESSAGES, then LANG; a territory, encoding or @
    // suffix is ignored, so ja_JP@euro and ja.UTF-8 both pick ja, while jap_X must not match ja by
    // its prefix.
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", "ja-OK"},
        {nullptr, nullptr, "ja", "ja-OK"},
        {nullptr, "ja_JP@euro", "en_US.UTF-8", "ja-OK"},
        {"en_US.UTF-8", "ja_JP", "ja_JP", "OK"},
        {"", "", "ja.UTF-8", "ja-OK"},     // empty values do not count
        {nullptr, nullptr, "de_DE", "OK"}, // a variant folder without the table
        {nullptr, nullptr, "jap_X", "OK"},
        {nullptr, nullptr, nullptr, "OK"},
    };

    for (const auto& c : cases)
    {
        const auto shown = [](const char* value)
        { return value == nullptr ? std::string("(unset)") : std::string(value); };
        SCOPED_TRACE(shown(c.lcAll) + "|" + shown(c.lcMessages) + "|" + shown(c.lang));
        // Every variable is set or unset in each case, so nothing carries over from the case
        // before.
        for (auto [name, value] : {std::pair{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}})
        {
            if (value == nullptr)
                unsetenv(name);
            else
                setenv(name, value, 1);
        }
        // An instance kept from the case before would keep the language it first read.
        EXPECT_EQ(fresh().getString("CommonOK"), c.expected);
    }
}

TEST_F(CJQZResourceTest, LoadResourceFileReportsSizeAndCopiesAtMostTheBuffer)
{
    writeTable("Sample.txt", "0123456789");

    // A null buffer with length 0 asks for the size only.
    int size = 0;
    CJQZResource::loadResourceFile("Sample", "txt", nullptr, 0, &size);
    EXPECT_EQ(size, 10);

    // With room for 3 of the 10 bytes, 012 is copied and the fourth byte stays x, so nothing is
    // written past the length, not even a terminator; the size still reports all 10.
    char small[4] = {'x', 'x', 'x', 'x'};
    CJQZResource::loadResourceFile("Sample", "txt", small, 3, &size);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(juce::String(small, 4), "012x");

    // A file that does not exist reports -1.
    CJQZResource::loadResourceFile("Absent", "txt", nullptr, 0, &size);
    EXPECT_EQ(size, -1);
    // A null size pointer is accepted: the test passes if the call returns.
    CJQZResource::loadResourceFile("Sample", "txt", nullptr, 0, nullptr); // no place for the size
}

// The table that ships with the program holds a text for every key the communication dialog and
// the file error messages use.
TEST(ShippedLocalisationTable, HoldsTheTextsTheProgramAsksFor)
{
    // The path goes from the fixtures folder's parent up one more level to the resources folder.
    const auto shipped = testsupport::fixturesFolder().getSiblingFile("../resources/LocalizableStrings.xml");
    ASSERT_TRUE(shipped.existsAsFile()) << shipped.getFullPathName();
    auto table = juce::parseXML(shipped);
    ASSERT_NE(table, nullptr);

    const char* keys[] = {
        "CommonCancel",
        "CommonOK",
        "CommonErrorDialogTitle",
        "ConnectionErrorFailedToOpenPort",
        "ConnectionErrorFailedToOpenFoundPort",
        "ConnectionErrorNotFoundsonavire",
        "MidiCommunicationNoError",
        "MidiCommunicationCanceled",
        "MidiCommunicationErrorFailedToOpenDialog",
        "MidiCommunicationErrorFailedToOpenDialogDetail",
        "MidiCommunicationErrorTimeout",
        "MidiCommunicationErrorTimeoutDetail",
        "MidiCommunicationErrorTargetDevice",
        "MidiCommunicationErrorTargetDeviceDetail",
        "MidiCommunicationErrorReceiveNakOnReceive",
        "MidiCommunicationErrorReceiveNakOnReceiveDetail",
        "MidiCommunicationErrorReceiveNakOnWrite",
        "MidiCommunicationErrorReceiveNakOnWriteDetail",
        "MidiCommunicationErrorReceiveWriteError",
        "MidiCommunicationErrorReceiveWriteErrorDetail",
        "MidiCommunicationErrorMessageBroken",
        "MidiCommunicationErrorMessageBrokenDetail",
        "MidiCommunicationErrorReceiveUserCommErr",
        "MidiCommunicationErrorReceiveUserCommErrDetail",
        "ConnectionReceiveLibraryTitle",
        "ConnectionWriteLibraryTitle",
        "ConnectionReceiveUserDataTitle",
        "ConnectionWriteUserDataTitle",
        "CommunicationProcessReceiveLibrary",
        "CommunicationProcessWriteLibrary",
        "ReadErrorOpenFile",
        "ReadErrorFailedToUncompressZipFile",
        "WriteErrorOpenFile",
        "WriteErrorWriteData",
    };

    juce::StringArray seen;
    // Tag names are compared ignoring case, as lookups are, since a later duplicate would never be
    // read.
    for (auto* child : table->getChildIterator())
    {
        EXPECT_FALSE(seen.contains(child->getTagName(), true)) << "twice: " << child->getTagName();
        seen.add(child->getTagName());
        EXPECT_TRUE(child->hasAttribute("Text")) << child->getTagName();
    }

    // Each key must exist with a non-empty Text, because a lookup gives the same empty text for a
    // missing entry and an empty one.
    for (const char* key : keys)
    {
        auto* entry = table->getChildByName(key);
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_TRUE(entry->getStringAttribute("Text").isNotEmpty()) << key;
    }
}
