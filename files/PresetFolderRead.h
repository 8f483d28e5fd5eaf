#pragma once

#include "files/FileReader.h"
#include "files/PresetIndex.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace x47390_data
{
class PresetData;
} // namespace x47390_data

namespace x47390_file
{
// A file lying in the preset folder (or the file a link there leads to) as a read found it; a file whose stamp is
// the same has not changed since.
struct PresetFileStamp
{
    unsigned long long device = 0, inode = 0;
    long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const PresetFileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
    }

    static PresetFileStamp of(const juce::File& file);
};

// A library listed, under the name of the file it came from.
struct ListedPresetLibrary
{
    juce::String name;
    // The record's identity, never its address: a record made later may lie where a listed one lay.
    std::uint64_t identity = 0;
};

using PresetRecordsByName = std::map<juce::String, std::unique_ptr<x47390_data::PresetData>>;

// One read of the preset folder: the files the index names, in its order, then the libraries lying there that no
// entry names, which the adoption then gives entries. A library lying there unnamed that is not adopted (a second
// copy of a DataID, a damaged file) is passed over: read again only once it changed.
class PresetFolderRead
{
public:
    // Installed libraries are read on up to this many threads at once.
    static constexpr int maximumThreads = 4;

    // The read of what the index names; an entry whose library listedAlready holds is not read.
    PresetFolderRead(const juce::File& folder, const juce::XmlElement& index,
                     const std::unordered_set<std::string>& listedAlready,
                     std::map<std::string, PresetFileStamp> passedOver);

    // Reads each entry's file on a few threads at once (the records in previous, held at the same places, go
    // just before theirs are read, so that the reads take what they free); then whenRead(i). Nothing more is
    // read once stop is set.
    void readEntries(std::vector<std::unique_ptr<x47390_data::PresetData>>& previous, const std::atomic<bool>& stop,
                     const std::function<void(size_t)>& whenRead);
    // Reads the libraries lying in the folder that no entry names, but those passed over before unchanged.
    void readUnnamed(const std::atomic<bool>& stop);
    // Counts what was not read as unreadable (memory or threads that ran out).
    void giveUp();

    size_t entryCount() const { return names.size(); }
    const juce::String& entryName(size_t i) const { return names[i]; }
    // The library read for entry i (null when it was not read or cannot be read), to be taken.
    std::unique_ptr<x47390_data::PresetData>& entryLibrary(size_t i) { return results[i].preset; }

    // Under the index lock: the index from disk, with the libraries read lying there unnamed adopted into it (and
    // written): one whose DataID no entry holds gets an entry at the end, and an entry that names no file there
    // takes the library of its DataID. Gives the adopted libraries by file name; the others are added to
    // passedOver. index becomes the index as the folder holds it; when the lock did not come, nothing changes.
    PresetRecordsByName adoptUnnamed(const PresetIndexLock::Wait& wait,
                                     std::map<std::string, PresetFileStamp>& passedOver,
                                     std::unique_ptr<juce::XmlElement>& index);

    // The read error of the first entry of the index that the list passes over (one that took an adopted
    // library is listed), or 0.
    int firstError(const juce::XmlElement& index, const std::vector<ListedPresetLibrary>& listed) const;

private:
    struct Result
    {
        std::unique_ptr<x47390_data::PresetData> preset;
        // What is not read counts as a missing file.
        int code = file::ReadError::failedToUncompressZipFile;
    };
    struct Unnamed
    {
        juce::String name;
        PresetFileStamp stamp;
        Result result;
    };

    juce::File folder;
    // The entries' file names; empty for one that names none.
    std::vector<juce::String> names;
    std::vector<char> listedAlready;
    std::unordered_set<std::string> named;
    std::map<std::string, PresetFileStamp> passedOver;
    std::vector<Result> results;
    std::vector<Unnamed> unnamed;
};

// A PresetFolderRead on a thread of its own, which gives way to the windows. whenSomethingRead is called on that
// thread after each entry's file and once at the end.
class PresetFolderReadThread
{
public:
    // toFree: records that are freed on the reading thread before it reads.
    PresetFolderReadThread(PresetFolderRead read, std::vector<std::unique_ptr<x47390_data::PresetData>> toFree,
                           std::function<void()> whenSomethingRead);
    // Stops the read and waits for its threads.
    ~PresetFolderReadThread();

    PresetFolderRead& read() { return folderRead; }
    bool isEntryRead(size_t i) const { return entryRead[i]; }
    // Every entry and the libraries lying there unnamed have been dealt with.
    bool isDone() const { return done; }
    // Waits for the thread, which isDone is about to end.
    void join();

    PresetFolderReadThread(const PresetFolderReadThread&) = delete;
    PresetFolderReadThread& operator=(const PresetFolderReadThread&) = delete;

private:
    void readAll();

    PresetFolderRead folderRead;
    std::vector<std::unique_ptr<x47390_data::PresetData>> dropped;
    std::function<void()> whenSomethingRead;
    std::unique_ptr<std::atomic<bool>[]> entryRead;
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::thread thread;
};

// The names in the folder that may hold a library an entry could name: regular files, and links to regular
// files, ending in the installed extension (in any letter case), not hidden, whose names are text.
std::vector<std::string> listPresetLibraryNames(const juce::File& folder);
} // namespace x47390_file
