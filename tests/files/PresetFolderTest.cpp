#include "data/DataCenter.h"
#include "data/PresetData.h"
#include "data/PresetDataChangeBroadcaster.h"
#include "files/FileReader.h"
#include "files/PresetFileManager.h"
#include "files/PresetFileReader.h"
#include "files/PresetFileWriter.h"
#include "files/ProgramFileWriter.h"
#include "files/ZipLibraryFileWriter.h"
#include "settings/PreferencesData.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusualFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using x47390_file::PresetFileManager;

namespace
{
// A list as one text, so that a failed comparison shows its names.
juce::String listed(const juce::StringArray& names)
{
    return "{" + names.joinIntoString(", ") + "}";
}

// Counts what the preset-data observers are told while it exists.
struct PresetChangesHeard : data::PresetDataChangeBroadcasterObserver
{
    PresetChangesHeard() { data::PresetDataChangeBroadcaster::getInstance()->addListener(this); }
    ~PresetChangesHeard() override { data::PresetDataChangeBroadcaster::getInstance()->removeListener(this); }
    void presetDataChanged() override { ++calls; }
    int calls = 0;
};

// Every test gets its own preferences folder (XDG_CONFIG_HOME) and temporary folder (TMPDIR), and a
// fresh manager, as at a new start of the program.
class PresetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
        setenv("TMPDIR", temporary.get().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        PresetFileManager::deferReading = nullptr;
        PresetFileManager::waitForIndexLock = nullptr;
        restart();
        delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("TMPDIR");
    }

    static void restart() { delete PresetFileManager::getInstanceWithoutCreating(); }

    static PresetFileManager& manager() { return *PresetFileManager::getInstance(); }

    static std::unique_ptr<x47390_data::PresetData> makePreset(const juce::String& dataID, const juce::String& name)
    {
        auto preset = std::make_unique<x47390_data::PresetData>();
        preset->information.dataID = dataID;
        preset->information.name = name;
        preset->information.numOfProg = 500;
        preset->programs[0].setName(name);
        return preset;
    }

    juce::File writePreset(const juce::String& dataID, const juce::String& name)
    {
        const auto file = sources.file(name + juce::String(++written) + ".snvrpreset");
        EXPECT_EQ(x47390_file::PresetFileWriter(makePreset(dataID, name).get()).write(file), 0);
        return file;
    }

    // "DataID -> File" for each entry, their texts trimmed as an index laid out by hand may wrap them.
    static juce::StringArray entriesOf(const juce::XmlElement* root)
    {
        juce::StringArray entries;
        if (root != nullptr)
            for (auto* entry : root->getChildIterator())
                entries.add(entry->getChildElementAllSubText("DataID", {}).trim() + " -> " +
                            entry->getChildElementAllSubText("File", {}).trim());
        return entries;
    }

    static juce::StringArray indexEntries() { return entriesOf(manager().getIndexRoot()); }

    static juce::StringArray indexEntriesOnDisk()
    {
        return entriesOf(juce::parseXML(PresetFileManager::getIndexFile()).get());
    }

    bool install(const juce::String& dataID) { return manager().importPresetFile(writePreset(dataID, dataID)); }

    // The DataIDs of the libraries a reload lists, in order.
    static juce::StringArray libraryNames(bool allRead = true)
    {
        x47390_data::PresetLibrary libraries;
        EXPECT_EQ(manager().reloadPresetLibraries(libraries) == file::ReadError::noError, allRead);
        juce::StringArray names;
        for (int i = 0; i < libraries.getNumPresetData(); ++i)
            names.add(libraries.getPresetData(i).information.dataID);
        return names;
    }

    static bool isKeptAsideIndex(const juce::String& name) { return name.startsWith("PresetFileInformation ("); }

    // Every file in the preset folder but the index and the kept-aside indexes, with its content's hash: no
    // start may remove or change any of them.
    static juce::StringArray filesBesideTheIndex()
    {
        juce::StringArray files;
        const auto folder = PresetFileManager::getPresetFolder();
        for (const auto& name : folderContents(folder))
            if (name != PresetFileManager::indexFileName && !isKeptAsideIndex(name))
            {
                juce::MemoryBlock bytes;
                folder.getChildFile(name).loadFileAsData(bytes);
                files.add(name + " " + x47390_data::md5Text(bytes.getData(), bytes.getSize()));
            }
        return files;
    }

    // The kept-aside indexes, each as "name: content".
    static juce::StringArray keptAsideIndexes()
    {
        juce::StringArray kept;
        const auto folder = PresetFileManager::getPresetFolder();
        for (const auto& name : folderContents(folder))
            if (isKeptAsideIndex(name))
                kept.add(name + ": " + folder.getChildFile(name).loadFileAsString());
        return kept;
    }

    static void writeIndexText(const juce::String& text)
    {
        ASSERT_TRUE(PresetFileManager::getIndexFile().replaceWithText(text, false, false, "\r\n"));
    }

    static juce::String firstProgramName(const juce::File& file)
    {
        auto preset = std::make_unique<x47390_data::PresetData>();
        if (x47390_file::PresetFileReader(preset.get()).read(file) != 0)
            return "(unreadable)";
        return preset->programs[0].getName().trimEnd();
    }

    static juce::StringArray folderContents(const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& file :
             folder.findChildFiles(juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, false))
            names.add(file.getFileName());
        names.sort(false);
        return names;
    }

    testsupport::TemporaryFolder config;
    testsupport::TemporaryFolder temporary;
    testsupport::TemporaryFolder sources;
    int written = 0;
};
} // namespace

TEST_F(PresetFolder, LivesInThePreferencesFolder)
{
    EXPECT_EQ(PresetFileManager::getPresetFolder(),
              config.get().getChildFile("VEXO sonavire Sound Librarian").getChildFile("Preset Data"));
    EXPECT_TRUE(PresetFileManager::getPresetFolder().isDirectory());
    EXPECT_EQ(PresetFileManager::getIndexFile().getFileName(), "PresetFileInformation.xml");
    EXPECT_EQ(manager().getIndexRoot()->getTagName(), "sonavire_PresetInformation");
    EXPECT_EQ(manager().getIndexRoot()->getNumChildElements(), 0);
}

TEST_F(PresetFolder, FirstStartInstallsTheFactoryLibraryOnce)
{
    ASSERT_TRUE(manager().installFactoryPresetLibrary());
    EXPECT_EQ(indexEntries(), juce::StringArray("SNVR-FACTORY-0001 -> SNVR-FACTORY-0001.isnvrpreset"));
    EXPECT_EQ(indexEntriesOnDisk(), indexEntries());
    EXPECT_EQ(folderContents(temporary.get()), juce::StringArray()) << "the temporary copy is gone";

    x47390_data::PresetLibrary libraries;
    ASSERT_EQ(manager().reloadPresetLibraries(libraries), 0);
    ASSERT_EQ(libraries.getNumPresetData(), 1);
    const auto& factory = libraries.getPresetData(0);
    EXPECT_EQ(factory.information.name, "Factory Library");
    EXPECT_EQ(factory.information.numOfProg, 500);
    EXPECT_EQ(factory.information.version, 1);
    juce::StringArray names;
    for (const auto& program : factory.programs)
    {
        EXPECT_EQ(program.md5, x47390_data::md5Text(program.binary.data(), program.binary.size()));
        names.addIfNotAlreadyThere(program.getName());
    }
    EXPECT_EQ(names.size(), 500) << "every factory program has a name of its own";
    EXPECT_EQ(factory.programs[0].getName(), "Warm Pad 1  ");

    // The next start reads the index and installs nothing.
    restart();
    EXPECT_EQ(indexEntries().size(), 1);
    EXPECT_FALSE(manager().installFactoryPresetLibrary());
    EXPECT_EQ(indexEntries().size(), 1);
}

TEST_F(PresetFolder, ImportAddsNewLibrariesAndReplacesByDataID)
{
    ASSERT_TRUE(manager().importPresetFile(writePreset("Bank-A", "First")));
    ASSERT_TRUE(manager().importPresetFile(writePreset("Bank-B", "Second")));
    EXPECT_EQ(indexEntries(), juce::StringArray({"Bank-A -> Bank-A.isnvrpreset", "Bank-B -> Bank-B.isnvrpreset"}));

    // The same DataID in another letter case replaces the registered file and adds no entry.
    ASSERT_TRUE(manager().importPresetFile(writePreset("bank-a", "Replaced")));
    EXPECT_EQ(indexEntries(), juce::StringArray({"Bank-A -> Bank-A.isnvrpreset", "Bank-B -> Bank-B.isnvrpreset"}));
    EXPECT_EQ(indexEntriesOnDisk(), indexEntries());
    EXPECT_EQ(firstProgramName(PresetFileManager::getPresetFolder().getChildFile("Bank-A.isnvrpreset")), "Replaced");

    x47390_data::PresetLibrary libraries;
    ASSERT_EQ(manager().reloadPresetLibraries(libraries), 0);
    ASSERT_EQ(libraries.getNumPresetData(), 2);
    EXPECT_EQ(libraries.getPresetData(0).information.dataID, "bank-a");
    EXPECT_EQ(libraries.getPresetData(1).programs[0].getName().trimEnd(), "Second");
}

TEST_F(PresetFolder, ReplacingKeepsTheRegisteredFileName)
{
    const auto folder = PresetFileManager::getPresetFolder();
    writePreset("Any", "Registered").copyFileTo(folder.getChildFile("Hand Named.isnvrpreset"));
    writeIndexText("<sonavire_PresetInformation><Preset><DataID>Any</DataID><File>Hand Named.isnvrpreset</File>"
                   "</Preset></sonavire_PresetInformation>");
    restart();

    ASSERT_TRUE(manager().importPresetFile(writePreset("ANY", "Newer")));
    EXPECT_EQ(firstProgramName(folder.getChildFile("Hand Named.isnvrpreset")), "Newer");
    EXPECT_FALSE(folder.getChildFile("ANY.isnvrpreset").exists());
    EXPECT_EQ(indexEntries().size(), 1);
}

TEST_F(PresetFolder, ImportingTheInstalledFileItselfKeepsIt)
{
    ASSERT_TRUE(manager().importPresetFile(writePreset("Self", "Original")));
    const auto installed = PresetFileManager::getPresetFolder().getChildFile("Self.isnvrpreset");
    const auto before = installed.loadFileAsString();
    ASSERT_TRUE(manager().importPresetFile(installed));
    EXPECT_EQ(installed.loadFileAsString(), before);
    EXPECT_EQ(firstProgramName(installed), "Original");
    EXPECT_EQ(indexEntries().size(), 1);
}

TEST_F(PresetFolder, FilesThatAreNoPresetLibrariesAreRefused)
{
    const auto programFile = sources.file("program.snvrprog");
    x47390_data::ProgramData program;
    ASSERT_EQ(x47390_file::ProgramFileWriter(&program).write(programFile), 0);
    const auto textFile = sources.file("notes.snvrpreset");
    textFile.replaceWithText("hello");

    for (const auto& file : {programFile, textFile, sources.file("missing.snvrpreset")})
        EXPECT_FALSE(manager().importPresetFile(file)) << file.getFileName();
    EXPECT_EQ(indexEntries().size(), 0);
    EXPECT_EQ(folderContents(PresetFileManager::getPresetFolder()), juce::StringArray());
}

TEST_F(PresetFolder, DataIDsNeverLeaveThePresetFolder)
{
    struct Case
    {
        const char* dataID;
        bool imported;
        const char* fileName;
    };
    const Case cases[] = {
        {"../../outside", false, ""},
        {"/etc/passwd", true, "_etc_passwd.isnvrpreset"},
        {"..", false, ""},
        {".hidden", false, ""},
        {"", false, ""},
        {"a/b\\c:d*e?f", true, "a_b_c_d_e_f.isnvrpreset"},
        {"Line\nbreak", true, "Line_break.isnvrpreset"},
        {"Name with spaces_and-dots.v2", true, "Name with spaces_and-dots.v2.isnvrpreset"},
    };
    for (const auto& c : cases)
    {
        const bool imported = manager().importPresetFile(writePreset(c.dataID, "Hostile"));
        EXPECT_EQ(imported, c.imported) << c.dataID;
        if (c.imported)
        {
            EXPECT_TRUE(PresetFileManager::getPresetFolder().getChildFile(c.fileName).existsAsFile()) << c.dataID;
            EXPECT_EQ(indexEntries()[indexEntries().size() - 1], juce::String(c.dataID) + " -> " + c.fileName);
        }
    }
    EXPECT_EQ(folderContents(config.get()), juce::StringArray("VEXO sonavire Sound Librarian"));
    EXPECT_FALSE(config.get().getChildFile("outside.isnvrpreset").exists());
}

TEST_F(PresetFolder, DataIDsThatMakeTheSameFileNameKeepTheirOwnFiles)
{
    ASSERT_TRUE(manager().importPresetFile(writePreset(juce::String::fromUTF8("日本"), "Japan")));
    ASSERT_TRUE(manager().importPresetFile(writePreset(juce::String::fromUTF8("中国"), "China")));
    ASSERT_TRUE(manager().importPresetFile(writePreset("__", "Underscores")));
    juce::StringArray expected;
    expected.add(juce::String::fromUTF8("日本 -> __.isnvrpreset"));
    expected.add(juce::String::fromUTF8("中国 -> ___2.isnvrpreset"));
    expected.add("__ -> ___3.isnvrpreset");
    EXPECT_EQ(indexEntries(), expected);
    x47390_data::PresetLibrary libraries;
    ASSERT_EQ(manager().reloadPresetLibraries(libraries), 0);
    ASSERT_EQ(libraries.getNumPresetData(), 3);
    EXPECT_EQ(libraries.getPresetData(0).programs[0].getName().trimEnd(), "Japan");
    EXPECT_EQ(libraries.getPresetData(1).programs[0].getName().trimEnd(), "China");
}

TEST_F(PresetFolder, HostileIndexFileTextsAreNeverUsedAsPaths)
{
    const auto outside = config.get().getChildFile("outside.isnvrpreset");
    writePreset("Outside", "Outside").copyFileTo(outside);

    auto index = std::make_unique<juce::XmlElement>("sonavire_PresetInformation");
    for (const char* name : {"../outside.isnvrpreset", "/etc/hosts", "", ".."})
    {
        auto* entry = index->createNewChildElement("Preset");
        entry->createNewChildElement("DataID")->addTextElement(juce::String("ID ") + name);
        entry->createNewChildElement("File")->addTextElement(name);
    }
    index->createNewChildElement("Preset")->createNewChildElement("DataID")->addTextElement("No file");
    ASSERT_TRUE(index->writeTo(PresetFileManager::getIndexFile()));
    restart();

    for (auto* entry : manager().getIndexRoot()->getChildIterator())
    {
        const auto file = manager().getInstalledFile(*entry);
        if (file != juce::File())
        {
            EXPECT_EQ(file.getParentDirectory(), PresetFileManager::getPresetFolder());
        }
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(manager().getInstalledFile(*manager().getIndexRoot()->getChildElement(i)), juce::File()) << i;

    x47390_data::PresetLibrary libraries;
    EXPECT_EQ(manager().reloadPresetLibraries(libraries), file::ReadError::failedToUncompressZipFile);
    EXPECT_EQ(libraries.getNumPresetData(), 0);

    // Re-importing a library whose entry names no usable file gives the entry a safe one.
    ASSERT_TRUE(manager().importPresetFile(writePreset("ID ../outside.isnvrpreset", "Repaired")));
    EXPECT_EQ(indexEntriesOnDisk()[0], "ID ../outside.isnvrpreset -> ID .._outside.isnvrpreset.isnvrpreset");
    EXPECT_EQ(firstProgramName(outside), "Outside");
    ASSERT_TRUE(manager().importPresetFile(writePreset("No file", "Has one now")));
    EXPECT_EQ(indexEntriesOnDisk()[4], "No file -> No file.isnvrpreset");
    EXPECT_EQ(indexEntries().size(), 5);
}

TEST_F(PresetFolder, ALongNameInTheIndexIsMadeSafeInLinearTime)
{
    // Made a character at a time into a juce::String this took minutes, well past a hang's deadline.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto safe = PresetFileManager::makeSafeFileName(juce::String::repeatedString("ab/", 300000));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, (double) testsupport::hangMs);
    EXPECT_EQ(safe, juce::String::repeatedString("ab_", 300000));
}

TEST_F(PresetFolder, ABrokenIndexIsKeptAsideAndANewOneStarted)
{
    PresetFileManager::getIndexFile().replaceWithText("<sonavire_PresetInformation><Preset>");
    restart();
    EXPECT_EQ(manager().getIndexRoot()->getNumChildElements(), 0);
    EXPECT_EQ(keptAsideIndexes(),
              juce::StringArray("PresetFileInformation (unreadable).xml: <sonavire_PresetInformation><Preset>"));

    ASSERT_TRUE(manager().installFactoryPresetLibrary());
    EXPECT_EQ(indexEntriesOnDisk().size(), 1);
}

// At start the folder loses what saves that a crash cut short left behind, and a FIFO in place of the
// index holds nothing up: it is put aside like any index that cannot be read.
TEST_F(PresetFolder, StartRemovesStaleTemporariesAndPassesOverAFifoIndex)
{
    ASSERT_TRUE(manager().importPresetFile(writePreset("One", "One")));
    restart();
    const auto folder = PresetFileManager::getPresetFolder();
    const auto ended = juce::String(testsupport::endedProcessId());
    const juce::StringArray stale{".PresetFileInformation.xml.sonavire-librarian-0000000000001f2e.tmp",
                                  ".One.isnvrpreset.sonavire-librarian-0000000000000000.tmp"};
    const juce::StringArray kept{".One.isnvrpreset." + ended + "-0.tmp", ".One.isnvrpreset.1-0.tmp", "notes.tmp"};
    for (const auto& name : stale)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("partial"));
    for (const auto& name : kept)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("keep"));

    manager();
    for (const auto& name : stale)
        EXPECT_FALSE(folder.getChildFile(name).exists()) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(folder.getChildFile(name).exists()) << name;
    EXPECT_EQ(indexEntries(), juce::StringArray{"One -> One.isnvrpreset"});

    restart();
    const auto index = PresetFileManager::getIndexFile();
    ASSERT_TRUE(index.deleteFile());
    ASSERT_TRUE(testsupport::makeFifo(index));
    {
        const testsupport::FifoRelease release(index);
        EXPECT_EQ(libraryNames(), juce::StringArray{"One"}) << "the library lying there is adopted";
        EXPECT_EQ(indexEntries(), juce::StringArray{"One -> One.isnvrpreset"});
        EXPECT_FALSE(release.wasNeeded());
    }
    EXPECT_TRUE(folder.getChildFile("PresetFileInformation (unreadable).xml").exists());
    EXPECT_EQ(indexEntriesOnDisk(), juce::StringArray{"One -> One.isnvrpreset"});
}

// An import that a crash cut short between the copy into the folder and the index's rewrite leaves a library
// that no entry names: the next start's read adopts it, as the import would have. Whatever else lies there
// stays as it is: hidden names, names that are no text, files that are no preset library, links.
TEST_F(PresetFolder, AStartFinishesAnImportThatACrashCutShort)
{
    ASSERT_TRUE(install("One"));
    const auto folder = PresetFileManager::getPresetFolder();
    ASSERT_TRUE(writePreset("Two", "Two").copyFileTo(folder.getChildFile("Two.isnvrpreset")));
    ASSERT_TRUE(writePreset("Three", "Three").copyFileTo(folder.getChildFile("Link target")));
    const juce::StringArray kept{"one.isnvrpreset", "Two (copy).isnvrpreset", "Two.ISNVRPRESET",
                                 "Two.isnvrpreset.bak", "notes.txt"};
    for (const auto& name : kept)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("kept")) << name;
    ASSERT_EQ(symlink("Link target", folder.getChildFile("Link.isnvrpreset").getFullPathName().toRawUTF8()), 0);
    // Libraries under names an import never gives (hidden, not UTF-8), and a folder.
    ASSERT_TRUE(writePreset("Four", "Four").copyFileTo(folder.getChildFile(".Four.isnvrpreset")));
    const auto notUtf8 = folder.getFullPathName().toStdString() + "/F\xfcnf.isnvrpreset";
    ASSERT_EQ(std::rename(writePreset("Five", "Five").getFullPathName().toRawUTF8(), notUtf8.c_str()), 0);
    ASSERT_TRUE(folder.getChildFile("Six.isnvrpreset").createDirectory());
    const auto files = filesBesideTheIndex();

    restart();
    EXPECT_EQ(libraryNames(), (juce::StringArray{"One", "Two"}));
    EXPECT_EQ(indexEntriesOnDisk(), (juce::StringArray{"One -> One.isnvrpreset", "Two -> Two.isnvrpreset"}));
    EXPECT_EQ(indexEntries(), indexEntriesOnDisk());
    EXPECT_EQ(filesBesideTheIndex(), files);
    EXPECT_TRUE(folder.getChildFile("Link.isnvrpreset").isSymbolicLink());

    // An import of the adopted library replaces it in place.
    ASSERT_TRUE(manager().importPresetFile(writePreset("TWO", "Newer")));
    EXPECT_EQ(indexEntriesOnDisk(), (juce::StringArray{"One -> One.isnvrpreset", "Two -> Two.isnvrpreset"}));
    EXPECT_EQ(firstProgramName(folder.getChildFile("Two.isnvrpreset")), "Newer");
}

TEST_F(PresetFolder, AFailedIndexWriteIsAFailedImport)
{
    manager();
    ASSERT_TRUE(PresetFileManager::getIndexFile().createDirectory());
    EXPECT_FALSE(manager().importPresetFile(writePreset("Lost", "Lost")));
    EXPECT_EQ(indexEntries().size(), 0);
    EXPECT_FALSE(PresetFileManager::getPresetFolder().getChildFile("Lost.isnvrpreset").exists());
}

TEST_F(PresetFolder, ReloadIntoTheDataCentreTellsTheObserversAlsoWhenALibraryIsPassedOver)
{
    ASSERT_TRUE(manager().installFactoryPresetLibrary());
    ASSERT_TRUE(manager().importPresetFile(writePreset("Second", "Second")));
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    testsupport::drainMessageLoop();
    PresetChangesHeard observer;
    EXPECT_EQ(manager().reloadPresetLibraries(), 0);
    EXPECT_EQ(libraries.getNumPresetData(), 2);
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return observer.calls == 1; }));

    ASSERT_TRUE(PresetFileManager::getPresetFolder().getChildFile("SNVR-FACTORY-0001.isnvrpreset").deleteFile());
    EXPECT_EQ(manager().reloadPresetLibraries(), file::ReadError::failedToUncompressZipFile);
    ASSERT_EQ(libraries.getNumPresetData(), 1);
    EXPECT_EQ(libraries.getPresetData(0).information.dataID, "Second");
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return observer.calls == 2; }));

    libraries.clear();
}

// The start reads the libraries away from the message thread: the list takes them on the message loop, in
// index order, passing over one that cannot be read, and what the list holds already keeps its record. The
// observers see the list grow in index order with the reading progress set, and none once it is done. A later
// read or reload wins, and a manager that goes while it reads waits for its threads.
TEST_F(PresetFolder, AReadAwayFromTheMessageThreadFillsTheListOnTheMessageLoop)
{
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    const auto listedNames = [&]
    {
        juce::StringArray names;
        for (int i = 0; i < libraries.getNumPresetData(); ++i)
            names.add(libraries.getPresetData(i).information.dataID);
        return names;
    };
    const auto records = [&]
    {
        std::vector<const x47390_data::PresetData*> held;
        for (int i = 0; i < libraries.getNumPresetData(); ++i)
            held.push_back(&libraries.getPresetData(i));
        return held;
    };
    // What each observer call sees: the list and the progress.
    struct Seen : data::PresetDataChangeBroadcasterObserver
    {
        explicit Seen(std::function<juce::StringArray()> namesOf) : names(std::move(namesOf))
        {
            data::PresetDataChangeBroadcaster::getInstance()->addListener(this);
        }
        ~Seen() override { data::PresetDataChangeBroadcaster::getInstance()->removeListener(this); }
        void presetDataChanged() override
        {
            lists.push_back(names());
            progress.push_back(x47390_data::DataCenter::getInstance()->getPresetLibrary().getReadingProgress());
        }
        std::function<juce::StringArray()> names;
        std::vector<juce::StringArray> lists;
        std::vector<x47390_data::PresetLibrary::ReadingProgress> progress;
    };
    const auto read = [&](int& code)
    {
        code = -1;
        manager().startReadingPresetLibraries([&code](int result) { code = result; });
        EXPECT_TRUE(manager().isReadingPresetLibraries());
        return testsupport::runMessageLoopUntil([] { return !manager().isReadingPresetLibraries(); });
    };

    ASSERT_TRUE(manager().installFactoryPresetLibrary());
    juce::StringArray all{"SNVR-FACTORY-0001"};
    for (int i = 2; i <= 40; ++i)
    {
        all.add("Library" + juce::String(i).paddedLeft('0', 2));
        ASSERT_TRUE(install(all[i - 1]));
    }
    // A list that holds what the index does not name is read anew.
    libraries.addPresetData(x47390_data::PresetData());
    testsupport::drainMessageLoop();
    int code = -1;
    {
        Seen seen(listedNames);
        ASSERT_TRUE(read(code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(listed(listedNames()), listed(all));
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return !seen.progress.empty() && !seen.progress.back().isReading(); }));
        for (size_t i = 0; i < seen.lists.size(); ++i)
        {
            SCOPED_TRACE(i);
            const auto& list = seen.lists[i];
            juce::StringArray prefix(all);
            prefix.removeRange(list.size(), all.size());
            EXPECT_EQ(listed(list), listed(prefix)) << "taken in index order";
            if (seen.progress[i].isReading())
            {
                EXPECT_EQ(seen.progress[i].total, all.size());
                EXPECT_GE(seen.progress[i].done, list.size());
            }
            else
            {
                EXPECT_EQ(list.size(), all.size()) << "the progress is over only once all are listed";
            }
        }
    }

    // Read again, the list keeps every record it holds.
    const auto before = records();
    ASSERT_TRUE(read(code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(records() == before);

    // An entry whose file is gone is passed over: the later ones are listed.
    ASSERT_TRUE(PresetFileManager::getPresetFolder().getChildFile("Library04.isnvrpreset").deleteFile());
    libraries.clear();
    ASSERT_TRUE(read(code));
    EXPECT_EQ(code, file::ReadError::failedToUncompressZipFile);
    all.removeString("Library04");
    EXPECT_EQ(listed(listedNames()), listed(all));
    EXPECT_FALSE(libraries.getReadingProgress().isReading());

    // Read twice, or read and then reloaded: only the later one is heard from.
    int first = -1;
    manager().startReadingPresetLibraries([&first](int result) { first = result; });
    ASSERT_TRUE(read(code));
    manager().startReadingPresetLibraries([&first](int result) { first = result; });
    libraries.clear();
    EXPECT_EQ(manager().reloadPresetLibraries(), file::ReadError::failedToUncompressZipFile);
    EXPECT_FALSE(manager().isReadingPresetLibraries());
    testsupport::drainMessageLoop();
    EXPECT_EQ(first, -1);
    EXPECT_EQ(listed(listedNames()), listed(all));

    // Stopped, or its manager gone, once it has begun: nothing more is listed, the progress is over and whenRead
    // is never called. Both happen within the message that begins it, before any of its libraries can come.
    for (const bool gone : {false, true})
    {
        SCOPED_TRACE(gone ? "gone" : "stopped");
        libraries.clear();
        bool begun = false;
        PresetFileManager::deferReading = [&](std::function<void()> begin)
        {
            begin();
            begun = libraries.getReadingProgress().isReading();
            if (gone)
                restart();
            else
                manager().stopReadingPresetLibraries();
        };
        manager().startReadingPresetLibraries([&first](int result) { first = result; });
        ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !manager().isReadingPresetLibraries(); }));
        EXPECT_TRUE(begun);
        testsupport::drainMessageLoop();
        EXPECT_EQ(first, -1);
        EXPECT_EQ(libraries.getNumPresetData(), 0);
        EXPECT_FALSE(libraries.getReadingProgress().isReading());
        PresetFileManager::deferReading = nullptr;
    }
}

// A read that the program defers (until its window is drawn) begins only when let: until then the list stays as
// it is and the read counts as running; a begin that comes after the read was stopped, or after its manager
// went, does nothing. The files are those the index names when the read begins.
TEST_F(PresetFolder, ADeferredReadBeginsOnlyWhenLet)
{
    std::vector<std::function<void()>> held;
    PresetFileManager::deferReading = [&held](std::function<void()> begin) { held.push_back(std::move(begin)); };
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    ASSERT_TRUE(install("First"));
    libraries.clear();
    int code = -1;
    manager().startReadingPresetLibraries([&code](int result) { code = result; });
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return held.size() == 1; }));
    // An import meanwhile lists its own library at once.
    ASSERT_TRUE(install("Second"));
    testsupport::drainMessageLoop();
    EXPECT_TRUE(manager().isReadingPresetLibraries());
    ASSERT_EQ(libraries.getNumPresetData(), 1);
    const auto* second = &libraries.getPresetData(0);
    EXPECT_EQ(second->information.dataID, "Second");

    // The read takes the other one in before it, and the imported one keeps its record.
    held.back()();
    ASSERT_TRUE(testsupport::runMessageLoopUntil([] { return !manager().isReadingPresetLibraries(); }));
    EXPECT_EQ(code, 0);
    ASSERT_EQ(libraries.getNumPresetData(), 2);
    EXPECT_EQ(libraries.getPresetData(0).information.dataID, "First");
    EXPECT_EQ(&libraries.getPresetData(1), second);

    // Let after a stop, after the manager went, or a second time: nothing is read.
    libraries.clear();
    code = -1;
    manager().startReadingPresetLibraries([&code](int result) { code = result; });
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return held.size() == 2; }));
    manager().stopReadingPresetLibraries();
    held.back()();
    manager().startReadingPresetLibraries([&code](int result) { code = result; });
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return held.size() == 3; }));
    restart();
    held.back()();
    held.front()();
    testsupport::drainMessageLoop();
    EXPECT_FALSE(manager().isReadingPresetLibraries());
    EXPECT_EQ(code, -1);
    EXPECT_EQ(libraries.getNumPresetData(), 0);
}

TEST_F(PresetFolder, ManyLibrariesReloadInIndexOrderPastAnUnreadableOne)
{
    // More libraries than reading threads, each with texts of its own.
    juce::StringArray ids;
    for (int i = 0; i < 11; ++i)
    {
        auto preset = makePreset("Many" + juce::String(i), "Many" + juce::String(i));
        preset->programs[3].information.comment = "comment of " + juce::String(i);
        const auto file = sources.file("many" + juce::String(i) + ".snvrpreset");
        ASSERT_EQ(x47390_file::PresetFileWriter(preset.get()).write(file), 0);
        ASSERT_TRUE(manager().importPresetFile(file));
        ids.add("Many" + juce::String(i));
    }

    x47390_data::PresetLibrary libraries;
    ASSERT_EQ(manager().reloadPresetLibraries(libraries), 0);
    ASSERT_EQ(libraries.getNumPresetData(), 11);
    for (int i = 0; i < 11; ++i)
    {
        const auto& preset = libraries.getPresetData(i);
        EXPECT_EQ(preset.information.dataID, ids[i]);
        EXPECT_EQ(preset.programs[0].getName().trim(), ids[i]);
        EXPECT_EQ(preset.programs[3].information.comment, "comment of " + juce::String(i));
        EXPECT_EQ(preset.programs[4].information.comment, "");
        EXPECT_EQ(preset.programs[0].md5, x47390_data::md5Text(preset.programs[0].binary.data(), 336));
    }

    ASSERT_TRUE(PresetFileManager::getPresetFolder().getChildFile("Many7.isnvrpreset").replaceWithText("broken"));
    EXPECT_EQ(manager().reloadPresetLibraries(libraries), file::ReadError::failedToUncompressZipFile);
    ids.remove(7);
    juce::StringArray names;
    for (int i = 0; i < libraries.getNumPresetData(); ++i)
        names.add(libraries.getPresetData(i).information.dataID);
    EXPECT_EQ(listed(names), listed(ids));
}

// What users and other programs do to the preset folder. No start removes or changes a file beside the index:
// a library that no entry names is adopted when no entry holds its DataID, and an entry that names no file
// there takes the library of its DataID; anything else stays where it is, unlisted. A second start changes
// nothing more.
TEST_F(PresetFolder, NoStartDeletesALibraryWhateverTheFolderHolds)
{
    const auto folder = [] { return PresetFileManager::getPresetFolder(); };
    const juce::String broken = "<sonavire_PresetInformation><Preset>";
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        juce::StringArray listed;
        juce::StringArray keptAside;
    };
    const Case cases[] = {
        {"a: a library copied back from a backup",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass"));
             ASSERT_TRUE(writePreset("Organ", "Organ").copyFileTo(folder().getChildFile("Organ.isnvrpreset")));
             ASSERT_TRUE(writePreset("Choir", "Choir").copyFileTo(folder().getChildFile("Choir backup.isnvrpreset")));
         },
         {"Strings", "Brass", "Choir", "Organ"},
         {}},
        {"b: an index laid out by an XML formatter, white space and line breaks around its texts",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass"));
             writeIndexText("<?xml version=\"1.0\"?>\n<sonavire_PresetInformation>\n  <Preset>\n"
                            "    <DataID>\n      Strings\n    </DataID>\n"
                            "    <File>\n      Strings.isnvrpreset\n    </File>\n  </Preset>\n"
                            "  <Preset><DataID> Brass </DataID><File>\tBrass.isnvrpreset </File></Preset>\n"
                            "</sonavire_PresetInformation>\n");
         },
         {"Strings", "Brass"},
         {}},
        {"c: an index that cannot be read, beside a copy kept aside from an earlier one",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass"));
             ASSERT_TRUE(folder().getChildFile("PresetFileInformation (unreadable).xml").replaceWithText("earlier"));
             writeIndexText(broken);
         },
         {"Brass", "Strings"},
         {"PresetFileInformation (unreadable 2).xml: " + broken, "PresetFileInformation (unreadable).xml: earlier"}},
        {"c: the kept-aside copy removed by the user once an import wrote a new index, before any read",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass"));
             writeIndexText(broken);
             restart();
             manager();
             for (const auto& name : folderContents(folder()))
                 if (isKeptAsideIndex(name))
                     ASSERT_TRUE(folder().getChildFile(name).deleteFile());
             ASSERT_TRUE(install("Horns"));
         },
         {"Horns", "Brass", "Strings"},
         {}},
        {"d: a readable index that names nothing",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass") && install("Horns"));
             writeIndexText("<sonavire_PresetInformation/>");
         },
         {"Brass", "Horns", "Strings"},
         {}},
        {"d: an index with a root of another name",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass") && install("Horns"));
             writeIndexText("<PresetIndex version=\"2\"/>");
         },
         {"Brass", "Horns", "Strings"},
         {"PresetFileInformation (unreadable).xml: <PresetIndex version=\"2\"/>"}},
        {"d: an index whose entry has no DataID",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass"));
             writeIndexText("<sonavire_PresetInformation><Preset><File>Strings.isnvrpreset</File></Preset>"
                            "</sonavire_PresetInformation>");
         },
         {"Brass", "Strings"},
         {"PresetFileInformation (unreadable).xml: <sonavire_PresetInformation><Preset><File>Strings.isnvrpreset"
          "</File></Preset></sonavire_PresetInformation>"}},
        {"e: the user's own files, a library under a name of the user's, and an entry that lost its File",
         [&]
         {
             ASSERT_TRUE(install("Strings") && install("Brass"));
             ASSERT_TRUE(folder().getChildFile("Strings.isnvrpreset").copyFileTo(
                 folder().getChildFile("My backup.isnvrpreset")));
             ASSERT_TRUE(folder().getChildFile("backup_2024-01-01.isnvrpreset").replaceWithText("my notes"));
             ASSERT_TRUE(writePreset("Pads", "Pads").copyFileTo(folder().getChildFile("Pads (old).isnvrpreset")));
             writeIndexText("<sonavire_PresetInformation>"
                            "<Preset><DataID>Strings</DataID><File>Strings.isnvrpreset</File></Preset>"
                            "<Preset><DataID>Brass</DataID></Preset></sonavire_PresetInformation>");
         },
         {"Strings", "Brass", "Pads"},
         {}},
        {"f: another program's import while this one runs, then an import here",
         [&]
         {
             ASSERT_TRUE(install("Strings"));
             ASSERT_TRUE(writePreset("Brass", "Brass").copyFileTo(folder().getChildFile("Brass.isnvrpreset")));
             writeIndexText("<sonavire_PresetInformation>"
                            "<Preset><DataID>Strings</DataID><File>Strings.isnvrpreset</File></Preset>"
                            "<Preset><DataID>Brass</DataID><File>Brass.isnvrpreset</File></Preset>"
                            "</sonavire_PresetInformation>");
             ASSERT_TRUE(install("Horns"));
         },
         {"Strings", "Brass", "Horns"},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_TRUE(folder().deleteRecursively());
        c.setUp();
        if (HasFatalFailure())
            return;
        restart();
        const auto files = filesBesideTheIndex();

        juce::StringArray firstIndex;
        for (const char* start : {"first start", "second start"})
        {
            SCOPED_TRACE(start);
            restart();
            manager();
            EXPECT_EQ(listed(filesBesideTheIndex()), listed(files));
            EXPECT_EQ(listed(libraryNames()), listed(c.listed));
            EXPECT_EQ(listed(indexEntriesOnDisk()), listed(indexEntries()));
            EXPECT_EQ(listed(keptAsideIndexes()), listed(c.keptAside));
            EXPECT_FALSE(manager().installFactoryPresetLibrary());
            if (firstIndex.isEmpty())
                firstIndex = indexEntriesOnDisk();
            else
                EXPECT_EQ(listed(indexEntriesOnDisk()), listed(firstIndex));
        }
    }
}

// An index laid out by hand still finds a library by its DataID: an import replaces its file and adds no entry.
TEST_F(PresetFolder, AnIndexLaidOutByHandStillMatchesDataIDs)
{
    ASSERT_TRUE(install("Strings"));
    writeIndexText("<sonavire_PresetInformation>\n  <Preset>\n    <DataID>\n      Strings\n    </DataID>\n"
                   "    <File>\n      Strings.isnvrpreset\n    </File>\n  </Preset>\n</sonavire_PresetInformation>");
    restart();
    ASSERT_TRUE(manager().importPresetFile(writePreset("Strings", "Newer")));
    EXPECT_EQ(indexEntriesOnDisk(), juce::StringArray{"Strings -> Strings.isnvrpreset"});
    EXPECT_EQ(firstProgramName(PresetFileManager::getPresetFolder().getChildFile("Strings.isnvrpreset")), "Newer");
}

// The factory library lying in a folder whose index is gone is adopted, not installed a second time.
TEST_F(PresetFolder, TheFactoryLibraryLyingThereIsAdoptedNotInstalledAgain)
{
    ASSERT_TRUE(manager().installFactoryPresetLibrary());
    ASSERT_TRUE(install("Strings"));
    ASSERT_TRUE(PresetFileManager::getIndexFile().deleteFile());
    restart();
    EXPECT_FALSE(manager().installFactoryPresetLibrary());
    EXPECT_EQ(libraryNames(), (juce::StringArray{"SNVR-FACTORY-0001", "Strings"}));
    EXPECT_EQ(indexEntriesOnDisk(), (juce::StringArray{"SNVR-FACTORY-0001 -> SNVR-FACTORY-0001.isnvrpreset",
                                                        "Strings -> Strings.isnvrpreset"}));
    EXPECT_EQ(listed(folderContents(PresetFileManager::getPresetFolder())),
              "{PresetFileInformation.xml, SNVR-FACTORY-0001.isnvrpreset, Strings.isnvrpreset}");
}

// An import gives a new library a name no file in the folder has: a file that the index does not name (the
// user's, a damaged one) is never overwritten, nor followed when it is a link.
TEST_F(PresetFolder, AnImportNeverOverwritesAFileTheIndexDoesNotName)
{
    const auto folder = PresetFileManager::getPresetFolder();
    const auto outside = config.get().getChildFile("outside");
    ASSERT_TRUE(outside.replaceWithText("outside"));
    ASSERT_TRUE(folder.getChildFile("Horns.isnvrpreset").replaceWithText("the user's"));
    ASSERT_EQ(symlink(outside.getFullPathName().toRawUTF8(),
                      folder.getChildFile("Horns_2.isnvrpreset").getFullPathName().toRawUTF8()),
              0);
    ASSERT_TRUE(install("Horns"));
    EXPECT_EQ(indexEntriesOnDisk(), juce::StringArray{"Horns -> Horns_3.isnvrpreset"});
    EXPECT_EQ(folder.getChildFile("Horns.isnvrpreset").loadFileAsString(), "the user's");
    EXPECT_EQ(outside.loadFileAsString(), "outside");
    EXPECT_EQ(libraryNames(), juce::StringArray{"Horns"});
}

// An import replaces the file that its DataID's entry names only when that is a regular file of the folder
// holding a library of the same DataID, or names nothing; anything else (a link, whatever it leads to, the
// user's file, the index, the lock, a folder, another library) stays byte for byte, and the library goes under
// a new name that the entry then names.
TEST_F(PresetFolder, AnImportReplacesOnlyALibraryOfItsOwnDataID)
{
    const auto folder = [] { return PresetFileManager::getPresetFolder(); };
    const auto outsideText = config.get().getChildFile("outside.txt");
    const auto outsideLibrary = config.get().getChildFile("banks/Bank.snvrpreset");
    const auto link = [](const juce::File& to, const juce::File& at)
    { ASSERT_EQ(symlink(to.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    struct Case
    {
        const char* what;
        const char* named;
        std::function<void(const juce::File&)> lay;
        const char* installedAs;
        // What a read then lists: an unnamed library lying there is adopted.
        juce::StringArray listedAfter{"Bank", "Keep"};
    };
    const Case cases[] = {
        {"a link to a file outside", "Linked.isnvrpreset", [&](const juce::File& at) { link(outsideText, at); },
         "Bank.isnvrpreset"},
        {"a link to a library of the DataID kept outside", "Linked.isnvrpreset",
         [&](const juce::File& at) { link(outsideLibrary, at); }, "Bank.isnvrpreset"},
        {"the user's own file", "notes.txt", [](const juce::File& at) { ASSERT_TRUE(at.replaceWithText("my notes")); },
         "Bank.isnvrpreset"},
        {"the index", "PresetFileInformation.xml", [](const juce::File&) {}, "Bank.isnvrpreset"},
        {"the lock", ".PresetFileInformation.xml.lock", [](const juce::File&) {}, "Bank.isnvrpreset"},
        {"a folder", "Folder.isnvrpreset", [](const juce::File& at) { ASSERT_TRUE(at.createDirectory()); },
         "Bank.isnvrpreset"},
        {"a library of another DataID", "Other.isnvrpreset",
         [&](const juce::File& at) { ASSERT_TRUE(writePreset("Other", "Other").copyFileTo(at)); }, "Bank.isnvrpreset",
         {"Bank", "Keep", "Other"}},
        {"a library of the DataID", "Mine (old).isnvrpreset",
         [&](const juce::File& at) { ASSERT_TRUE(writePreset("BANK", "Mine").copyFileTo(at)); },
         "Mine (old).isnvrpreset"},
        {"nothing", "Gone.isnvrpreset", [](const juce::File&) {}, "Gone.isnvrpreset"},
    };
    // Each file with what it holds: its bytes' hash, or what kind of thing it is.
    const auto contents = [&]
    {
        juce::StringArray all;
        for (const auto& file : folder().findChildFiles(juce::File::findFilesAndDirectories, false))
        {
            if (file.getFileName() == PresetFileManager::indexFileName)
                continue;
            juce::MemoryBlock bytes;
            file.loadFileAsData(bytes);
            all.add(file.getFileName() + (file.isSymbolicLink() ? " link to " + file.getLinkedTarget().getFullPathName() : "") +
                    (file.isDirectory() ? " folder" : " " + x47390_data::md5Text(bytes.getData(), bytes.getSize())));
        }
        for (const auto& file : {outsideText, outsideLibrary})
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData(bytes);
            all.add(file.getFullPathName() + " " + x47390_data::md5Text(bytes.getData(), bytes.getSize()));
        }
        all.sort(false);
        return all;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_TRUE(folder().deleteRecursively());
        ASSERT_TRUE(outsideText.replaceWithText("outside, not a library"));
        ASSERT_TRUE(outsideLibrary.getParentDirectory().createDirectory());
        ASSERT_TRUE(writePreset("Bank", "Linked bank").copyFileTo(outsideLibrary));
        ASSERT_TRUE(install("Keep"));
        c.lay(folder().getChildFile(c.named));
        writeIndexText(juce::String("<sonavire_PresetInformation>"
                                    "<Preset><DataID>Bank</DataID><File>") + c.named + "</File></Preset>"
                       "<Preset><DataID>Keep</DataID><File>Keep.isnvrpreset</File></Preset>"
                       "</sonavire_PresetInformation>");
        if (HasFatalFailure())
            return;
        restart();
        auto before = contents();

        ASSERT_TRUE(manager().importPresetFile(writePreset("Bank", "Imported")));
        EXPECT_EQ(listed(indexEntriesOnDisk()),
                  listed(juce::StringArray(juce::String("Bank -> ") + c.installedAs, "Keep -> Keep.isnvrpreset")));
        EXPECT_EQ(firstProgramName(folder().getChildFile(c.installedAs)), "Imported");
        auto after = contents();
        for (auto* list : {&before, &after})
            for (int i = list->size(); --i >= 0;)
                if ((*list)[i].startsWith(juce::String(c.installedAs) + " "))
                    list->remove(i);
        EXPECT_EQ(listed(after), listed(before)) << "nothing else changed";
        EXPECT_EQ(listed(libraryNames()), listed(c.listedAfter));
    }
}

namespace
{
// The files of a folder that are opened while it watches, by name (a file read twice is named twice).
class OpenedFiles
{
public:
    explicit OpenedFiles(const juce::File& folder)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch(inotify_add_watch(fd, folder.getFullPathName().toRawUTF8(), IN_OPEN))
    {
    }
    ~OpenedFiles() { ::close(fd); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool isWatching() const { return fd >= 0 && watch >= 0; }

    // The libraries opened since the last call, sorted.
    juce::String takeLibraries()
    {
        juce::StringArray names;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;)
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const juce::String name = event->len > 0 ? juce::String::fromUTF8(event->name) : juce::String();
                if (name.endsWith(PresetFileManager::installedExtension) && !name.startsWithChar('.'))
                    names.add(name);
                at += (ssize_t) sizeof(inotify_event) + event->len;
            }
        names.sort(false);
        return listed(names);
    }

private:
    const int fd;
    const int watch;
};
} // namespace

// Every readable library is listed, in the index's order, whatever the index names besides: an entry whose file
// is missing, damaged, a folder or no file name is passed over (and stays in the index), a name is taken as
// written, a link to a library kept elsewhere is read through, and a library lying there unnamed under a name of
// the user's is adopted. The start's read away from the message thread lists the same.
TEST_F(PresetFolder, EveryReadableLibraryIsListedInIndexOrder)
{
    const auto folder = [] { return PresetFileManager::getPresetFolder(); };
    const auto outside = config.get().getChildFile("Linked bank.snvrpreset");
    struct Case
    {
        const char* what;
        // DataID and file name of each entry, "-" for an entry without "File".
        std::vector<std::pair<const char*, const char*>> entries;
        // What lies in the folder: file name and DataID, "" for a damaged file, "/" for a folder, "->" for a
        // link to the library outside.
        std::vector<std::pair<const char*, const char*>> files;
        std::vector<const char*> listed;
        // The entries the index gains (adopted libraries), as "DataID -> File".
        std::vector<const char*> added;
    };
    const Case cases[] = {
        {"a missing file in the middle",
         {{"A", "A.isnvrpreset"}, {"Gone", "Gone.isnvrpreset"}, {"C", "C.isnvrpreset"}},
         {{"A.isnvrpreset", "A"}, {"C.isnvrpreset", "C"}},
         {"A", "C"},
         {}},
        {"a damaged file first",
         {{"Damaged", "Damaged.isnvrpreset"}, {"B", "B.isnvrpreset"}, {"C", "C.isnvrpreset"}},
         {{"Damaged.isnvrpreset", ""}, {"B.isnvrpreset", "B"}, {"C.isnvrpreset", "C"}},
         {"B", "C"},
         {}},
        {"names with brackets and letters beyond ASCII",
         {{"Pads", "Pads (old).isnvrpreset"}, {"Uber", "\xc3\x9c" "ber.isnvrpreset"}, {"C", "C.isnvrpreset"}},
         {{"Pads (old).isnvrpreset", "Pads"}, {"\xc3\x9c" "ber.isnvrpreset", "Uber"}, {"C.isnvrpreset", "C"}},
         {"Pads", "Uber", "C"},
         {}},
        {"entries naming a folder, no file and no usable name",
         {{"A", "A.isnvrpreset"}, {"Folder", "Folder.isnvrpreset"}, {"NoFile", "-"}, {"Up", "../A.isnvrpreset"},
          {"C", "C.isnvrpreset"}},
         {{"A.isnvrpreset", "A"}, {"Folder.isnvrpreset", "/"}, {"C.isnvrpreset", "C"}},
         {"A", "C"},
         {}},
        {"a link to a library kept elsewhere",
         {{"A", "A.isnvrpreset"}, {"Linked", "Linked.isnvrpreset"}},
         {{"A.isnvrpreset", "A"}, {"Linked.isnvrpreset", "->"}},
         {"A", "Linked"},
         {}},
        {"libraries lying unnamed under names of the user's",
         {{"A", "A.isnvrpreset"}, {"Gone", "Gone.isnvrpreset"}},
         {{"A.isnvrpreset", "A"}, {"Strings (2024) \xc3\xbc.isnvrpreset", "Strings"}, {"Second copy.isnvrpreset", "A"},
          {"Bad.isnvrpreset", ""}},
         {"A", "Strings"},
         {"Strings -> Strings (2024) \xc3\xbc.isnvrpreset"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_TRUE(folder().deleteRecursively());
        ASSERT_TRUE(folder().createDirectory());
        ASSERT_TRUE(writePreset("Linked", "Linked").copyFileTo(outside));
        for (const auto& [name, dataID] : c.files)
        {
            const auto file = folder().getChildFile(juce::String::fromUTF8(name));
            const juce::String id = juce::String::fromUTF8(dataID);
            if (id == "/")
                ASSERT_TRUE(file.createDirectory());
            else if (id == "->")
                ASSERT_EQ(symlink(outside.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
            else if (id.isEmpty())
                ASSERT_TRUE(file.replaceWithText("damaged"));
            else
                ASSERT_TRUE(writePreset(id, id).copyFileTo(file));
        }
        juce::String index = "<sonavire_PresetInformation>";
        juce::StringArray entries;
        for (const auto& [dataID, name] : c.entries)
        {
            const auto file = juce::String::fromUTF8(name);
            index << "<Preset><DataID>" << dataID << "</DataID>"
                  << (file == "-" ? juce::String() : "<File>" + file + "</File>") << "</Preset>";
            entries.add(juce::String(dataID) + " -> " + (file == "-" ? juce::String() : file));
        }
        writeIndexText(index + "</sonavire_PresetInformation>");
        const auto texts = [](const std::vector<const char*>& utf8)
        {
            juce::StringArray all;
            for (const auto* text : utf8)
                all.add(juce::String::fromUTF8(text));
            return all;
        };
        entries.addArray(texts(c.added));
        const auto expected = texts(c.listed);

        restart();
        const bool allRead = c.entries.size() == c.listed.size() - c.added.size();
        EXPECT_EQ(listed(libraryNames(allRead)), listed(expected));
        EXPECT_EQ(listed(indexEntriesOnDisk()), listed(entries)) << "every entry stays";

        restart();
        auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
        libraries.clear();
        int code = -1;
        manager().startReadingPresetLibraries([&code](int result) { code = result; });
        ASSERT_TRUE(testsupport::runMessageLoopUntil([] { return !manager().isReadingPresetLibraries(); }));
        juce::StringArray names;
        for (int i = 0; i < libraries.getNumPresetData(); ++i)
            names.add(libraries.getPresetData(i).information.dataID);
        EXPECT_EQ(listed(names), listed(expected)) << "read away from the message thread";
        EXPECT_EQ(code == 0, allRead) << code;
        EXPECT_EQ(listed(indexEntriesOnDisk()), listed(entries));
        libraries.clear();
    }
}

// A file is read only when it must be: the start reads nothing in the folder before its read; a library lying
// there that is not adopted (a second copy of a DataID, a damaged file) is read once, again only once changed;
// an import reads the file it replaces (to know it), and nothing else; a read lists again only what the list
// does not hold.
TEST_F(PresetFolder, EachFileIsReadOnlyWhenItMustBe)
{
    const auto folder = PresetFileManager::getPresetFolder();
    for (const auto* id : {"One", "Two", "Three"})
        ASSERT_TRUE(install(id));
    ASSERT_TRUE(folder.getChildFile("One.isnvrpreset").copyFileTo(folder.getChildFile("One copy.isnvrpreset")));
    ASSERT_TRUE(folder.getChildFile("Damaged.isnvrpreset").replaceWithText("damaged"));
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    libraries.clear();
    restart();

    OpenedFiles opened(folder);
    ASSERT_TRUE(opened.isWatching());
    const auto readInTheBackground = [&]
    {
        manager().startReadingPresetLibraries(nullptr);
        ASSERT_TRUE(testsupport::runMessageLoopUntil([] { return !manager().isReadingPresetLibraries(); }));
    };
    manager();
    EXPECT_EQ(opened.takeLibraries(), "{}") << "the start itself";
    readInTheBackground();
    EXPECT_EQ(opened.takeLibraries(),
              "{Damaged.isnvrpreset, One copy.isnvrpreset, One.isnvrpreset, Three.isnvrpreset, Two.isnvrpreset}");
    ASSERT_EQ(libraries.getNumPresetData(), 3);

    ASSERT_TRUE(install("Four"));
    EXPECT_EQ(opened.takeLibraries(), "{}") << "an import of a new library";
    ASSERT_TRUE(manager().importPresetFile(writePreset("Two", "Newer")));
    EXPECT_EQ(opened.takeLibraries(), "{Two.isnvrpreset}") << "an import that replaces one";
    readInTheBackground();
    EXPECT_EQ(opened.takeLibraries(), "{}") << "a read of what is listed";
    EXPECT_EQ(libraries.getNumPresetData(), 4);

    ASSERT_TRUE(folder.getChildFile("Damaged.isnvrpreset").replaceWithText("damaged again"));
    x47390_data::PresetLibrary elsewhere;
    EXPECT_EQ(manager().reloadPresetLibraries(elsewhere), 0);
    EXPECT_EQ(opened.takeLibraries(),
              "{Damaged.isnvrpreset, Four.isnvrpreset, One.isnvrpreset, Three.isnvrpreset, Two.isnvrpreset}")
        << "a reload reads the index's libraries, and what changed";
    libraries.clear();
}

// An import is done once the index names it: a preset folder that then cannot be flushed takes nothing back.
TEST_F(PresetFolder, AnImportWhoseFolderCannotBeFlushedIsDone)
{
    manager();
    const testsupport::FolderFlushFailure failingFlush;
    EXPECT_TRUE(install("Strings"));
    EXPECT_GT(failingFlush.failures(), 0);
    EXPECT_EQ(indexEntries(), juce::StringArray{"Strings -> Strings.isnvrpreset"});
    EXPECT_EQ(listed(indexEntriesOnDisk()), listed(indexEntries()));
    EXPECT_EQ(libraryNames(), juce::StringArray{"Strings"});
}

// Two programs on one preferences folder (two hosts on a network folder): an import waits while the other
// holds the index, then adds its entry to the index the other left, and holds that index in memory.
TEST_F(PresetFolder, AnImportWaitsForAnotherProgramAndKeepsItsEntry)
{
    ASSERT_TRUE(install("Strings"));
    const auto folder = PresetFileManager::getPresetFolder();
    const auto lockFile = folder.getChildFile(".PresetFileInformation.xml.lock");
    const int other = ::open(lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    const auto horns = writePreset("Horns", "Horns");
    std::atomic<int> imported{-1};
    std::atomic<pid_t> importer{0};
    std::thread importing(
        [&]
        {
            importer = ::gettid();
            imported = manager().importPresetFile(horns) ? 1 : 0;
        });
    // The import sleeps between its tries of the lock.
    const bool waited = testsupport::runMessageLoopUntil(
        [&]
        {
            return importer != 0 &&
                   testsupport::sleepsInPoll(juce::File("/proc/self/task/" + juce::String(importer.load())));
        });
    EXPECT_TRUE(waited) << "the import did not wait for the lock";

    // The other program's import ends meanwhile.
    ASSERT_TRUE(writePreset("Brass", "Brass").copyFileTo(folder.getChildFile("Brass.isnvrpreset")));
    writeIndexText("<sonavire_PresetInformation>"
                   "<Preset><DataID>Strings</DataID><File>Strings.isnvrpreset</File></Preset>"
                   "<Preset><DataID>Brass</DataID><File>Brass.isnvrpreset</File></Preset>"
                   "</sonavire_PresetInformation>");
    if (waited)
    {
        EXPECT_EQ(imported, -1);
    }
    ::close(other);
    importing.join();

    EXPECT_EQ(imported, 1);
    const juce::StringArray all{"Strings -> Strings.isnvrpreset", "Brass -> Brass.isnvrpreset",
                                "Horns -> Horns.isnvrpreset"};
    EXPECT_EQ(listed(indexEntriesOnDisk()), listed(all));
    EXPECT_EQ(listed(indexEntries()), listed(all));
    EXPECT_EQ(libraryNames(), (juce::StringArray{"Strings", "Brass", "Horns"}));
}

// A wait for the index lock that ends without it (a signal, or another program that kept it too long) leaves the
// folder as it was: the start adopts nothing into the index on disk, and an import copies nothing and fails.
TEST_F(PresetFolder, AWaitForTheIndexLockThatEndsWithoutItChangesNothing)
{
    ASSERT_TRUE(install("Strings"));
    const auto folder = PresetFileManager::getPresetFolder();
    // A library an interrupted import left without an entry: a start that has the lock adopts it.
    ASSERT_TRUE(writePreset("Brass", "Brass").copyFileTo(folder.getChildFile("Brass.isnvrpreset")));
    const auto before = filesBesideTheIndex();
    juce::Array<juce::File> waitedFor;
    PresetFileManager::waitForIndexLock = [&](int, const juce::File& lockFile)
    {
        waitedFor.add(lockFile);
        return false;
    };

    restart();
    EXPECT_EQ(indexEntries(), juce::StringArray());
    EXPECT_FALSE(manager().importPresetFile(writePreset("Horns", "Horns")));
    x47390_data::PresetLibrary libraries;
    manager().reloadPresetLibraries(libraries);
    const auto lockFile = folder.getChildFile(".PresetFileInformation.xml.lock");
    EXPECT_EQ(waitedFor, juce::Array<juce::File>(lockFile, lockFile, lockFile));
    EXPECT_EQ(indexEntriesOnDisk(), juce::StringArray{"Strings -> Strings.isnvrpreset"});
    EXPECT_EQ(filesBesideTheIndex(), before);

    // Once the lock comes again, the next start's read adopts what it found.
    PresetFileManager::waitForIndexLock = nullptr;
    restart();
    ASSERT_EQ(manager().reloadPresetLibraries(libraries), 0);
    EXPECT_EQ(indexEntries(), (juce::StringArray{"Strings -> Strings.isnvrpreset", "Brass -> Brass.isnvrpreset"}));
}

// A start killed at any point (its index write stopped at the rename, or a kill at times spread over the whole
// start) leaves the index as it was or the new one whole, and every library: the next start lists them all.
TEST_F(PresetFolder, AStartKilledAtAnyPointLosesNothing)
{
    juce::StringArray ids;
    for (int i = 0; i < 8; ++i)
    {
        ids.add("Library" + juce::String(i).paddedLeft('0', 2));
        ASSERT_TRUE(install(ids[i]));
    }
    restart();
    const auto folder = PresetFileManager::getPresetFolder();
    const auto files = filesBesideTheIndex();
    const juce::String broken = "<sonavire_PresetInformation><Preset>";

    // A start in a child process, stopped at its first rename or killed after the delay (none when negative);
    // the time it ran.
    const auto startInChild = [](bool stopAtRename, double delayMs)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const pid_t child = fork();
        if (child == 0)
        {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (stopAtRename && !testsupport::trapRenames())
                _exit(2);
            x47390_data::PresetLibrary libraries;
            PresetFileManager::getInstance()->reloadPresetLibraries(libraries);
            _exit(0);
        }
        if (child > 0 && delayMs >= 0)
        {
            juce::Thread::sleep((int) delayMs);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        return juce::Time::getMillisecondCounterHiRes() - started;
    };
    const auto check = [&](const juce::String& index)
    {
        const auto onDisk = PresetFileManager::getIndexFile();
        EXPECT_EQ(listed(filesBesideTheIndex()), listed(files));
        if (onDisk.existsAsFile() && onDisk.loadFileAsString() != index)
        {
            const auto root = juce::parseXML(onDisk);
            ASSERT_NE(root, nullptr) << "a partial index";
            EXPECT_EQ(root->getTagName(), "sonavire_PresetInformation");
        }
        // What could not be read is still there to look at, in place or kept aside.
        if (index == broken && onDisk.loadFileAsString() != broken)
        {
            EXPECT_TRUE(keptAsideIndexes().contains("PresetFileInformation (unreadable).xml: " + broken));
        }
        restart();
        EXPECT_EQ(listed(libraryNames()), listed(ids));
        EXPECT_EQ(listed(filesBesideTheIndex()), listed(files));
        restart();
    };
    const auto reset = [&](const juce::String& index)
    {
        for (const auto& name : folderContents(folder))
            if (isKeptAsideIndex(name))
                folder.getChildFile(name).deleteFile();
        writeIndexText(index);
    };

    for (const auto& index : {broken, juce::String("<sonavire_PresetInformation/>")})
    {
        SCOPED_TRACE(index);
        reset(index);
        startInChild(true, -1);
        EXPECT_EQ(PresetFileManager::getIndexFile().loadFileAsString(), index) << "stopped before it is replaced";
        check(index);
    }

    reset(broken);
    const auto whole = startInChild(false, -1);
    check(broken);
    constexpr int kills = 8;
    for (int i = 0; i < kills; ++i)
    {
        SCOPED_TRACE("killed after " + juce::String(whole * i / kills) + " ms");
        reset(broken);
        startInChild(false, whole * i / kills);
        check(broken);
    }
}
