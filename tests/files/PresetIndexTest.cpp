#include "tests/files/PresetFolderTestSupport.h"

using namespace presetfoldertest;

namespace
{
// The preset folder's index, its lock, and what the index names.
class PresetIndexFile : public PresetFolderFixture
{
};
} // namespace

TEST_F(PresetIndexFile, HostileIndexFileTextsAreNeverUsedAsPaths)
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

TEST_F(PresetIndexFile, ALongNameInTheIndexIsMadeSafeInLinearTime)
{
    // Made a character at a time into a juce::String this took minutes, well past a hang's deadline.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto safe = x47390_file::presetIndex::makeSafeFileName(juce::String::repeatedString("ab/", 300000));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, (double) testsupport::hangMs);
    EXPECT_EQ(safe, juce::String::repeatedString("ab_", 300000));
}

TEST_F(PresetIndexFile, ABrokenIndexIsKeptAsideAndANewOneStarted)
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
TEST_F(PresetIndexFile, StartRemovesStaleTemporariesAndPassesOverAFifoIndex)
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

// What users and other programs do to the preset folder. No start removes or changes a file beside the index:
// a library that no entry names is adopted when no entry holds its DataID, and an entry that names no file
// there takes the library of its DataID; anything else stays where it is, unlisted. A second start changes
// nothing more.
TEST_F(PresetIndexFile, NoStartDeletesALibraryWhateverTheFolderHolds)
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
TEST_F(PresetIndexFile, AnIndexLaidOutByHandStillMatchesDataIDs)
{
    ASSERT_TRUE(install("Strings"));
    writeIndexText("<sonavire_PresetInformation>\n  <Preset>\n    <DataID>\n      Strings\n    </DataID>\n"
                   "    <File>\n      Strings.isnvrpreset\n    </File>\n  </Preset>\n</sonavire_PresetInformation>");
    restart();
    ASSERT_TRUE(manager().importPresetFile(writePreset("Strings", "Newer")));
    EXPECT_EQ(indexEntriesOnDisk(), juce::StringArray{"Strings -> Strings.isnvrpreset"});
    EXPECT_EQ(firstProgramName(PresetFileManager::getPresetFolder().getChildFile("Strings.isnvrpreset")), "Newer");
}

// Two programs on one preferences folder (two hosts on a network folder): an import waits while the other
// holds the index, then adds its entry to the index the other left, and holds that index in memory.
TEST_F(PresetIndexFile, AnImportWaitsForAnotherProgramAndKeepsItsEntry)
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
TEST_F(PresetIndexFile, AWaitForTheIndexLockThatEndsWithoutItChangesNothing)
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
TEST_F(PresetIndexFile, AStartKilledAtAnyPointLosesNothing)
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
