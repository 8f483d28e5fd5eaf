#pragma once

// What the tests of the preset folder share: a folder of their own for each test, and its files.

#include "data/DataCenter.h"
#include "data/PresetData.h"
#include "data/PresetDataChangeBroadcaster.h"
#include "files/FileReader.h"
#include "files/PresetFileManager.h"
#include "files/PresetFileReader.h"
#include "files/PresetFileWriter.h"
#include "files/PresetImport.h"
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

namespace presetfoldertest
{
using x47390_file::PresetFileManager;

// A list as one text, so that a failed comparison shows its names.
inline juce::String listed(const juce::StringArray& names)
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
class PresetFolderFixture : public ::testing::Test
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
        x47390_file::PresetImport::beforeWriting = nullptr;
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
                files.add(nameAndHash(folder, name));
        return files;
    }

    // The name of a file in the folder and its bytes' hash.
    static juce::String nameAndHash(const juce::File& folder, const juce::String& name)
    {
        juce::MemoryBlock bytes;
        folder.getChildFile(name).loadFileAsData(bytes);
        return name + " " + x47390_data::md5Text(bytes.getData(), bytes.getSize());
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
} // namespace presetfoldertest
