// Memory that runs out while the preset folder is read, on the threads that read its files at once.
#include "data/PresetData.h"
#include "files/FileReader.h"
#include "files/MemoryBasedZipUncompressor.h"
#include "files/PresetFileManager.h"
#include "files/PresetFileWriter.h"
#include "files/ReusedStorage.h"
#include "files/ZipLibraryFileReader.h"
#include "settings/PreferencesData.h"
#include "tests/outofmemory/FailingAllocations.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using x47390_file::PresetFileManager;
using x47390_file::ZipLibraryFileReader;

TEST(PresetFolderOutOfMemory, AFileWhoseReadingRunsOutOfMemoryFailsAndTheNextReloadReadsIt)
{
    testsupport::TemporaryFolder config, sources;
    // Points XDG_CONFIG_HOME at a temporary folder before any singleton exists; the variable is
    // unset only after both singletons are deleted at the end.
    setenv("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
    constexpr int libraries = 6;
    for (int i = 0; i < libraries; ++i)
    {
        x47390_data::PresetData preset;
        preset.information.dataID = "Lib" + juce::String(i);
        const auto file = sources.file("lib" + juce::String(i) + ".snvrpreset");
        ASSERT_EQ(x47390_file::PresetFileWriter(&preset).write(file), 0);
        ASSERT_TRUE(PresetFileManager::getInstance()->importPresetFile(file));
    }

    // A preset file has 1,002 members, and names 500 programs.
    struct Case
    {
        const char* where;
        size_t size;
    };
    // Each size is that of one allocation made while a library is read; arming it makes exactly
    // one library's read fail at that point.
    const Case cases[] = {
        {"listing an archive's members", 1002 * sizeof(MemoryBasedZipUncompressor::Entry)},
        {"gathering the programs the index names", 501 * sizeof(ZipLibraryFileReader::ProgramFileInformation)},
        {"the record a library is read into", sizeof(x47390_data::PresetData)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        // Each thread's first file takes this memory anew.
        reusedStorage::spareVector<ZipLibraryFileReader::ProgramFileInformation>() = {};
        x47390_data::PresetLibrary loaded;
        failingallocations::failOnceAt(c.size);
        // Whichever of the three allocations fails, the reload is expected to report
        // failedToUncompressZipFile.
        EXPECT_EQ(PresetFileManager::getInstance()->reloadPresetLibraries(loaded),
                  file::ReadError::failedToUncompressZipFile);
        EXPECT_TRUE(failingallocations::hasFailed());
        // Disarms in case the armed allocation never fired; allocate ignores an armed size of 0.
        failingallocations::failOnceAt(0);
        // Every library but the one that failed is there, in its order.
        EXPECT_EQ(loaded.getNumPresetData(), libraries - 1);
        juce::StringArray expected, listed;
        for (int i = 0; i < libraries; ++i)
            expected.add("Lib" + juce::String(i));
        for (int i = 0; i < loaded.getNumPresetData(); ++i)
            listed.add(loaded.getPresetData(i).information.dataID);
        // Walking backwards keeps removal from skipping an entry. Afterwards expected holds the
        // surviving ids in their first order, so the equality checks the order of listed.
        for (int i = expected.size(); --i >= 0;)
            if (!listed.contains(expected[i]))
                expected.remove(i);
        EXPECT_EQ(listed, expected);

        // With nothing armed, a second reload reads all six, so the failed library was left in
        // place, not dropped.
        EXPECT_EQ(PresetFileManager::getInstance()->reloadPresetLibraries(loaded), file::ReadError::noError);
        EXPECT_EQ(loaded.getNumPresetData(), libraries);
    }

    // Deleting both singletons and unsetting the variable lets the next test create them afresh.
    delete PresetFileManager::getInstanceWithoutCreating();
    delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
    unsetenv("XDG_CONFIG_HOME");
}

// A read that finds libraries the index does not name reads them before it adopts them: memory that runs out
// there leaves that library lying as it is, for the next start to adopt.
TEST(PresetFolderOutOfMemory, AStartThatRunsOutOfMemoryReadingALibraryLeavesItForTheNext)
{
    testsupport::TemporaryFolder config, sources;
    setenv("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
    juce::StringArray ids;
    for (int i = 0; i < 3; ++i)
    {
        x47390_data::PresetData preset;
        preset.information.dataID = "Lib" + juce::String(i);
        const auto file = sources.file("lib" + juce::String(i) + ".snvrpreset");
        ASSERT_EQ(x47390_file::PresetFileWriter(&preset).write(file), 0);
        ASSERT_TRUE(PresetFileManager::getInstance()->importPresetFile(file));
        ids.add(preset.information.dataID);
    }
    // Without the index file, the next manager finds three libraries the index does not name.
    ASSERT_TRUE(PresetFileManager::getIndexFile().deleteFile());
    // Deleting the instance makes the next getInstance behave as a fresh start.
    delete PresetFileManager::getInstanceWithoutCreating();

    const auto listed = []
    {
        juce::StringArray names;
        for (auto* entry : PresetFileManager::getInstance()->getIndexRoot()->getChildIterator())
            names.add(entry->getChildElementAllSubText("DataID", {}));
        return names;
    };
    const auto read = []
    {
        x47390_data::PresetLibrary libraries;
        PresetFileManager::getInstance()->reloadPresetLibraries(libraries);
    };
    // Fails the first allocation of one library record, so exactly one of the three reads fails.
    failingallocations::failOnceAt(sizeof(x47390_data::PresetData));
    EXPECT_NO_THROW(read());
    EXPECT_TRUE(failingallocations::hasFailed());
    failingallocations::failOnceAt(0);
    // The index lists only the two libraries that were read.
    EXPECT_EQ(listed().size(), ids.size() - 1);

    // A second fresh start with nothing armed must adopt the remaining library.
    delete PresetFileManager::getInstanceWithoutCreating();
    read();
    auto all = listed();
    all.sort(false);
    // sort(false) sorts case-sensitively; ids was built as Lib0, Lib1, Lib2 in ascending order, so
    // the sorted list must match it.
    EXPECT_EQ(all, ids);
    for (const auto& id : ids)
        EXPECT_TRUE(PresetFileManager::getPresetFolder().getChildFile(id + ".isnvrpreset").existsAsFile()) << id;

    delete PresetFileManager::getInstanceWithoutCreating();
    delete x47390_preferences::PreferencesData::getInstanceWithoutCreating();
    unsetenv("XDG_CONFIG_HOME");
}
