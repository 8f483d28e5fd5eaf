#include "tests/files/PresetFolderTestSupport.h"

using namespace presetfoldertest;

namespace
{
// The read of the preset folder: the libraries the index names, and those it adopts.
class PresetFolderReading : public PresetFolderFixture
{
};
} // namespace

// An import that a crash cut short between the copy into the folder and the index's rewrite leaves a library
// that no entry names: the next start's read adopts it, as the import would have, and so a library linked in.
// Whatever else lies there stays as it is: hidden names, names that are no text, files that are no preset library.
TEST_F(PresetFolderReading, AStartFinishesAnImportThatACrashCutShort)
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
    EXPECT_EQ(libraryNames(), (juce::StringArray{"One", "Three", "Two"}));
    const juce::StringArray adopted{"One -> One.isnvrpreset", "Three -> Link.isnvrpreset", "Two -> Two.isnvrpreset"};
    EXPECT_EQ(indexEntriesOnDisk(), adopted);
    EXPECT_EQ(indexEntries(), indexEntriesOnDisk());
    EXPECT_EQ(filesBesideTheIndex(), files);
    EXPECT_TRUE(folder.getChildFile("Link.isnvrpreset").isSymbolicLink());

    // An import of the adopted library replaces it in place.
    ASSERT_TRUE(manager().importPresetFile(writePreset("TWO", "Newer")));
    EXPECT_EQ(indexEntriesOnDisk(), adopted);
    EXPECT_EQ(firstProgramName(folder.getChildFile("Two.isnvrpreset")), "Newer");
}

TEST_F(PresetFolderReading, ReloadIntoTheDataCentreTellsTheObserversAlsoWhenALibraryIsPassedOver)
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
TEST_F(PresetFolderReading, AReadAwayFromTheMessageThreadFillsTheListOnTheMessageLoop)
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
TEST_F(PresetFolderReading, ADeferredReadBeginsOnlyWhenLet)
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

TEST_F(PresetFolderReading, ManyLibrariesReloadInIndexOrderPastAnUnreadableOne)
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
TEST_F(PresetFolderReading, EveryReadableLibraryIsListedInIndexOrder)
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
TEST_F(PresetFolderReading, EachFileIsReadOnlyWhenItMustBe)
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

// A library kept elsewhere and linked into the folder is adopted and listed, read through the link, by the reload
// and by the read away from the message thread alike; links that lead nowhere, round in a loop, to a folder, a
// FIFO, a device or a file far too large for a library are passed over without a hang. Nothing is written through
// a link: not the index, which the adoption writes in place of the link that stood there, nor an import of the
// linked library's DataID, which goes under a new name. What the links lead to stays byte for byte.
TEST_F(PresetFolderReading, ALibraryLinkedIntoTheFolderIsListedAndNeverWrittenThrough)
{
    const auto folder = PresetFileManager::getPresetFolder();
    const auto elsewhere = config.get().getChildFile("banks");
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_TRUE(install("Own"));
    ASSERT_TRUE(writePreset("Linked", "Linked bank").copyFileTo(elsewhere.getChildFile("Linked.snvrpreset")));
    ASSERT_TRUE(elsewhere.getChildFile("folder").createDirectory());
    ASSERT_TRUE(testsupport::makeFifo(elsewhere.getChildFile("pipe")));
    const testsupport::FifoRelease release(elsewhere.getChildFile("pipe"));
    {
        juce::FileOutputStream huge(elsewhere.getChildFile("huge"));
        ASSERT_TRUE(huge.openedOk() && huge.setPosition(64 * 1024 * 1024) && huge.writeByte(1));
    }
    // The index itself, a link to one kept elsewhere.
    ASSERT_TRUE(PresetFileManager::getIndexFile().moveFileTo(elsewhere.getChildFile("index.xml")));
    const auto link = [&](const juce::File& to, const char* name)
    {
        ASSERT_EQ(symlink(to.getFullPathName().toRawUTF8(), folder.getChildFile(name).getFullPathName().toRawUTF8()),
                  0);
    };
    link(elsewhere.getChildFile("index.xml"), "PresetFileInformation.xml");
    link(elsewhere.getChildFile("Linked.snvrpreset"), "Linked.isnvrpreset");
    link(elsewhere.getChildFile("missing"), "Dangling.isnvrpreset");
    link(folder.getChildFile("Loop.isnvrpreset"), "Loop.isnvrpreset");
    link(elsewhere.getChildFile("folder"), "Folder.isnvrpreset");
    link(elsewhere.getChildFile("pipe"), "Fifo.isnvrpreset");
    link(juce::File("/dev/zero"), "Device.isnvrpreset");
    link(elsewhere.getChildFile("huge"), "Huge.isnvrpreset");
    // Each file elsewhere with its bytes' hash.
    const auto elsewhereNow = [&]
    {
        juce::StringArray all;
        for (const auto* name : {"Linked.snvrpreset", "index.xml"})
            all.add(nameAndHash(elsewhere, name));
        all.add(juce::String(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories)) + " files");
        return all;
    };
    const auto before = elsewhereNow();
    const juce::StringArray adopted{"Own -> Own.isnvrpreset", "Linked -> Linked.isnvrpreset"};

    restart();
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    libraries.clear();
    manager().startReadingPresetLibraries(nullptr);
    ASSERT_TRUE(testsupport::runMessageLoopUntil([] { return !manager().isReadingPresetLibraries(); }));
    ASSERT_EQ(libraries.getNumPresetData(), 2);
    EXPECT_EQ(libraries.getPresetData(1).information.name, "Linked bank");
    libraries.clear();
    EXPECT_EQ(listed(indexEntriesOnDisk()), listed(adopted));
    EXPECT_FALSE(PresetFileManager::getIndexFile().isSymbolicLink()) << "the index took the link's place";
    restart();
    EXPECT_EQ(listed(libraryNames()), "{Own, Linked}");

    ASSERT_TRUE(manager().importPresetFile(writePreset("Linked", "Imported")));
    EXPECT_EQ(listed(indexEntriesOnDisk()), "{Own -> Own.isnvrpreset, Linked -> Linked_2.isnvrpreset}");
    EXPECT_EQ(firstProgramName(folder.getChildFile("Linked_2.isnvrpreset")), "Imported");
    EXPECT_TRUE(folder.getChildFile("Linked.isnvrpreset").isSymbolicLink());
    EXPECT_EQ(listed(elsewhereNow()), listed(before));
    EXPECT_FALSE(release.wasNeeded()) << "the FIFO was opened";
}
