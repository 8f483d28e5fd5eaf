#include "tests/data/PresetRecordInPlace.h"
#include "tests/files/PresetFolderTestSupport.h"

using namespace presetfoldertest;

namespace
{
// The preset folder's manager: where the folder lies, and the factory library.
class PresetFolder : public PresetFolderFixture
{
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

// The manager knows the data centre's list by its records. A list that other code filled anew is not its own,
// even where a new record lies at the address of one it listed, as an allocator may place it.
TEST_F(PresetFolder, AListFilledAnewIsNotTakenForTheFolders)
{
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    ASSERT_TRUE(install("First"));
    ASSERT_TRUE(install("Second"));
    ASSERT_EQ(libraries.getNumPresetData(), 2);

    auto records = libraries.takeAll();
    testsupport::remakeInPlace(*records[0], *makePreset("Foreign", "Foreign"));
    for (auto& record : records)
        libraries.addPresetData(std::move(record));
    ASSERT_TRUE(install("Third"));

    for (int i = 0; i < libraries.getNumPresetData(); ++i)
        EXPECT_NE(libraries.getPresetData(i).information.dataID, "Foreign") << "listed as " << i;
}
