#include "tests/files/PresetFolderTestSupport.h"

#include <unistd.h>

using namespace presetfoldertest;

namespace
{
// The import of a preset file into the preset folder.
class PresetImports : public PresetFolderFixture
{
};
} // namespace

TEST_F(PresetImports, ImportAddsNewLibrariesAndReplacesByDataID)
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

TEST_F(PresetImports, ReplacingKeepsTheRegisteredFileName)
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

TEST_F(PresetImports, ImportingTheInstalledFileItselfKeepsIt)
{
    ASSERT_TRUE(manager().importPresetFile(writePreset("Self", "Original")));
    const auto installed = PresetFileManager::getPresetFolder().getChildFile("Self.isnvrpreset");
    const auto before = installed.loadFileAsString();
    ASSERT_TRUE(manager().importPresetFile(installed));
    EXPECT_EQ(installed.loadFileAsString(), before);
    EXPECT_EQ(firstProgramName(installed), "Original");
    EXPECT_EQ(indexEntries().size(), 1);
}

TEST_F(PresetImports, FilesThatAreNoPresetLibrariesAreRefused)
{
    const auto programFile = sources.file("program.snvrprog");
    x47390_data::ProgramData program;
    ASSERT_EQ(x47390_file::ProgramFileWriter(&program).write(programFile), 0);
    const auto textFile = sources.file("notes.snvrpreset");
    textFile.replaceWithText("hello");
    // Far larger than the memory: refused by its size, unread.
    const auto hugeFile = sources.file("huge.snvrpreset");
    ASSERT_TRUE(hugeFile.create());
    if (::truncate(hugeFile.getFullPathName().toRawUTF8(), (off_t) 1 << 40) != 0)
        hugeFile.deleteFile(); // a file system without such files: a missing file all the same

    for (const auto& file : {programFile, textFile, hugeFile, sources.file("missing.snvrpreset")})
        EXPECT_FALSE(manager().importPresetFile(file)) << file.getFileName();
    EXPECT_EQ(indexEntries().size(), 0);
    EXPECT_EQ(folderContents(PresetFileManager::getPresetFolder()), juce::StringArray());
}

TEST_F(PresetImports, DataIDsNeverLeaveThePresetFolder)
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

TEST_F(PresetImports, DataIDsThatMakeTheSameFileNameKeepTheirOwnFiles)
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

TEST_F(PresetImports, AFailedIndexWriteIsAFailedImport)
{
    manager();
    ASSERT_TRUE(PresetFileManager::getIndexFile().createDirectory());
    EXPECT_FALSE(manager().importPresetFile(writePreset("Lost", "Lost")));
    EXPECT_EQ(indexEntries().size(), 0);
    EXPECT_FALSE(PresetFileManager::getPresetFolder().getChildFile("Lost.isnvrpreset").exists());
}

// An import gives a new library a name no file in the folder has: a file that the index does not name (the
// user's, a damaged one) is never overwritten, nor followed when it is a link.
TEST_F(PresetImports, AnImportNeverOverwritesAFileTheIndexDoesNotName)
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
TEST_F(PresetImports, AnImportReplacesOnlyALibraryOfItsOwnDataID)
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

// An import is done once the index names it: a preset folder that then cannot be flushed takes nothing back.
TEST_F(PresetImports, AnImportWhoseFolderCannotBeFlushedIsDone)
{
    manager();
    const testsupport::FolderFlushFailure failingFlush;
    EXPECT_TRUE(install("Strings"));
    EXPECT_GT(failingFlush.failures(), 0);
    EXPECT_EQ(indexEntries(), juce::StringArray{"Strings -> Strings.isnvrpreset"});
    EXPECT_EQ(listed(indexEntriesOnDisk()), listed(indexEntries()));
    EXPECT_EQ(libraryNames(), juce::StringArray{"Strings"});
}

// Whatever a sync tool or another program puts in the folder while an import writes, nothing is written through
// a link: one that takes the place of the library replaced or of the index goes itself, and a new name that a
// link takes meanwhile stays the link's, the library going under the next one. What the links lead to stays byte
// for byte, and nothing appears beside it outside the folder.
TEST_F(PresetImports, NothingIsWrittenThroughALinkThatAppearsWhileItWrites)
{
    const auto folder = PresetFileManager::getPresetFolder();
    const auto outside = config.get().getChildFile("outside");
    struct Case
    {
        const char* what;
        const char* dataID;
        // The name that becomes a link the instant before the import writes it.
        const char* swapped;
        // The link leads to a file not made yet.
        bool dangling;
        const char* installedAs;
    };
    const Case cases[] = {
        {"the library replaced", "Bank", "Bank.isnvrpreset", false, "Bank.isnvrpreset"},
        {"the index", "New", "PresetFileInformation.xml", false, "New.isnvrpreset"},
        {"the new name, to a file", "New", "New.isnvrpreset", false, "New_2.isnvrpreset"},
        {"the new name, to no file yet", "New", "New.isnvrpreset", true, "New_2.isnvrpreset"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        x47390_file::PresetImport::beforeWriting = nullptr;
        restart();
        ASSERT_TRUE(folder.deleteRecursively() && outside.deleteRecursively());
        ASSERT_TRUE(outside.createDirectory());
        const auto target = outside.getChildFile("target");
        ASSERT_TRUE(target.replaceWithText("outside"));
        ASSERT_TRUE(install("Bank"));
        const auto linkedTo = c.dangling ? outside.getChildFile("made") : target;
        bool swapped = false;
        // As a sync tool does: a link made beside the name, renamed onto it.
        x47390_file::PresetImport::beforeWriting = [&](const juce::File& file)
        {
            if (swapped || file.getFileName() != c.swapped)
                return;
            const auto prepared = folder.getChildFile(".swap");
            swapped = symlink(linkedTo.getFullPathName().toRawUTF8(), prepared.getFullPathName().toRawUTF8()) == 0 &&
                      std::rename(prepared.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
        };

        EXPECT_TRUE(manager().importPresetFile(writePreset(c.dataID, "Imported")));
        EXPECT_TRUE(swapped);
        EXPECT_EQ(target.loadFileAsString(), "outside");
        EXPECT_EQ(listed(folderContents(outside)), "{target}");
        EXPECT_EQ(firstProgramName(folder.getChildFile(c.installedAs)), "Imported");
        EXPECT_FALSE(folder.getChildFile(c.installedAs).isSymbolicLink());
        EXPECT_FALSE(PresetFileManager::getIndexFile().isSymbolicLink());
        EXPECT_TRUE(indexEntriesOnDisk().contains(juce::String(c.dataID) + " -> " + c.installedAs))
            << listed(indexEntriesOnDisk());
    }
}
