#include "files/PresetFolderRead.h"
#include "files/WorkerThreads.h"

#include "data/PresetData.h"
#include "files/FileReader.h"
#include "files/PresetFileReader.h"
#include "platform/system/FileNameBytes.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace x47390_file
{
namespace
{
// Reads a preset library into a new record. Memory that runs out, for the record or while reading, fails
// this file alone, as a damaged file does.
int readLibrary(const juce::File& file, std::unique_ptr<x47390_data::PresetData>& library)
{
    try
    {
        auto read = std::make_unique<x47390_data::PresetData>();
        const int code = PresetFileReader(read.get()).read(file);
        if (code == file::ReadError::noError)
            library = std::move(read);
        return code;
    }
    catch (const std::bad_alloc&)
    {
        return file::ReadError::failedToUncompressZipFile;
    }
}

// Runs the read of each piece of work on a few threads at once.
template <class ReadOne>
void readOnThreads(size_t count, ReadOne&& readOne)
{
    std::atomic<size_t> next{0};
    workerThreads::run(workerThreads::countFor(count, PresetFolderRead::maximumThreads),
                       [&]
                       {
                           for (size_t i = next++; i < count; i = next++)
                               readOne(i);
                       });
}

// The read runs beside the user's work: its threads (this one and those it starts, which take its priority)
// give way to the message thread and the display server whenever they want a core, and take the cores no one
// else wants.
void yieldToTheWindows()
{
    constexpr int lower = 10;
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, std::min(current + lower, 19));
}
} // namespace

PresetFileStamp PresetFileStamp::of(const juce::File& file)
{
    PresetFileStamp stamp;
    struct stat info
    {
    };
    // Of the file a link leads to: a library linked in that changes is read again.
    if (::stat(platform::fileNameBytes(file).c_str(), &info) == 0)
        stamp = {(unsigned long long) info.st_dev, (unsigned long long) info.st_ino, (long long) info.st_size,
                 (long long) info.st_mtim.tv_sec, (long long) info.st_mtim.tv_nsec};
    return stamp;
}

// Listed by name: the listing tells the type of each file, which most file systems give without a look at the
// file itself. A link is looked through (a library kept elsewhere, linked in by the user); one that leads nowhere,
// to a folder, to a FIFO or a device, or round in a loop, is passed over without opening anything.
std::vector<std::string> listPresetLibraryNames(const juce::File& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(platform::fileNameBytes(folder).c_str());
    if (listing == nullptr)
        return names;
    const juce::String extension = presetIndex::installedExtension;
    while (const auto* entry = ::readdir(listing))
    {
        const std::string name(entry->d_name);
        if (name.size() <= (size_t) extension.length() || name.front() == '.' ||
            !juce::CharPointer_UTF8::isValidString(name.c_str(), (int) name.size()) ||
            !juce::String::fromUTF8(name.c_str()).endsWithIgnoreCase(extension))
            continue;
        struct stat info
        {
        };
        if (entry->d_type == DT_REG ||
            ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
             ::fstatat(::dirfd(listing), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)))
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

PresetFolderRead::PresetFolderRead(const juce::File& folderToRead, const juce::XmlElement& index,
                                   const std::unordered_set<std::string>& listedNames,
                                   std::map<std::string, PresetFileStamp> passedOverBefore)
    : folder(folderToRead), passedOver(std::move(passedOverBefore))
{
    for (auto* entry : index.getChildIterator())
    {
        const auto name = presetIndex::installedName(*entry);
        names.push_back(name);
        named.insert(name.toStdString());
        listedAlready.push_back(listedNames.count(name.toStdString()) != 0 ? 1 : 0);
    }
}

void PresetFolderRead::readEntries(std::vector<std::unique_ptr<x47390_data::PresetData>>& previous,
                                   const std::atomic<bool>& stop, const std::function<void(size_t)>& whenRead)
{
    results.resize(names.size());
    readOnThreads(names.size(),
                  [&](size_t i)
                  {
                      if (i < previous.size())
                          previous[i].reset();
                      // An entry that names no file reads as a missing one.
                      if (!stop && !listedAlready[i] && names[i].isNotEmpty())
                          results[i].code = readLibrary(folder.getChildFile(names[i]), results[i].preset);
                      if (whenRead)
                          whenRead(i);
                  });
}

void PresetFolderRead::readUnnamed(const std::atomic<bool>& stop)
{
    for (const auto& name : listPresetLibraryNames(folder))
    {
        if (named.count(name) != 0)
            continue;
        const auto stamp = PresetFileStamp::of(folder.getChildFile(juce::String::fromUTF8(name.c_str())));
        if (const auto before = passedOver.find(name); before != passedOver.end() && before->second == stamp)
            continue;
        unnamed.push_back({juce::String::fromUTF8(name.c_str()), stamp, {}});
    }
    // In the order of their names, as they are adopted.
    std::sort(unnamed.begin(), unnamed.end(), [](const Unnamed& a, const Unnamed& b) { return a.name < b.name; });
    readOnThreads(unnamed.size(),
                  [&](size_t i)
                  {
                      if (!stop)
                          unnamed[i].result.code =
                              readLibrary(folder.getChildFile(unnamed[i].name), unnamed[i].result.preset);
                  });
}

void PresetFolderRead::giveUp()
{
    unnamed.clear();
    results.resize(names.size());
}

PresetRecordsByName PresetFolderRead::adoptUnnamed(const PresetIndexLock::Wait& wait,
                                                   std::map<std::string, PresetFileStamp>& passedOverNow,
                                                   std::unique_ptr<juce::XmlElement>& index)
{
    PresetRecordsByName adopted;
    if (unnamed.empty())
        return adopted;
    const PresetIndexLock lock(folder, wait);
    if (!lock.allowsChanges())
        return adopted; // another program holds the index: the next read adopts them
    auto loaded = presetIndex::load(folder);
    auto& root = *loaded.root;
    std::unordered_set<std::string> namedNow;
    for (auto* entry : root.getChildIterator())
        namedNow.insert(presetIndex::installedName(*entry).toStdString());
    for (auto& one : unnamed)
    {
        auto& library = one.result.preset;
        if (namedNow.count(one.name.toStdString()) != 0)
            continue; // an import named it meanwhile
        // A library an import would have installed, whose DataID no entry holds, or whose entry names no file.
        const bool adoptable =
            library != nullptr && presetIndex::makeSafeFileName(library->information.dataID).isNotEmpty();
        auto* entry = adoptable ? presetIndex::findEntry(root, library->information.dataID) : nullptr;
        if (adoptable && entry == nullptr)
            presetIndex::appendEntry(root, library->information.dataID, one.name);
        else if (entry != nullptr && !presetIndex::installedFile(folder, *entry).existsAsFile())
            presetIndex::nameFile(*entry, one.name);
        else
        {
            passedOverNow[one.name.toStdString()] = one.stamp;
            continue;
        }
        namedNow.insert(one.name.toStdString());
        loaded.changed = true;
        adopted.emplace(one.name, std::move(library));
    }
    if (loaded.changed && loaded.writable)
        presetIndex::write(folder, root);
    index = std::move(loaded.root);
    return adopted;
}

int PresetFolderRead::firstError(const juce::XmlElement& index, const std::vector<ListedPresetLibrary>& listed) const
{
    std::unordered_set<std::string> listedNames;
    for (const auto& l : listed)
        listedNames.insert(l.name.toStdString());
    std::map<juce::String, int> codes;
    for (size_t i = 0; i < results.size(); ++i)
        codes.emplace(names[i], results[i].code);
    for (auto* entry : index.getChildIterator())
        if (const auto name = presetIndex::installedName(*entry); listedNames.count(name.toStdString()) == 0)
        {
            const auto code = codes.find(name);
            return code != codes.end() && code->second != file::ReadError::noError
                       ? code->second
                       : file::ReadError::failedToUncompressZipFile;
        }
    return file::ReadError::noError;
}

PresetFolderReadThread::PresetFolderReadThread(PresetFolderRead read,
                                               std::vector<std::unique_ptr<x47390_data::PresetData>> toFree,
                                               std::function<void()> whenRead)
    : folderRead(std::move(read)), dropped(std::move(toFree)), whenSomethingRead(std::move(whenRead)),
      entryRead(std::make_unique<std::atomic<bool>[]>(folderRead.entryCount()))
{
    for (size_t i = 0; i < folderRead.entryCount(); ++i)
        entryRead[i] = false;
    try
    {
        thread = std::thread(
            [this]
            {
                yieldToTheWindows();
                readAll();
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: read here; the list then takes the libraries step by step all the same.
        readAll();
    }
}

PresetFolderReadThread::~PresetFolderReadThread()
{
    stop = true;
    join();
}

void PresetFolderReadThread::join()
{
    if (thread.joinable())
        thread.join();
}

void PresetFolderReadThread::readAll()
{
    dropped.clear();
    try
    {
        std::vector<std::unique_ptr<x47390_data::PresetData>> nothingHeld;
        folderRead.readEntries(nothingHeld, stop,
                               [this](size_t i)
                               {
                                   entryRead[i] = true;
                                   whenSomethingRead();
                               });
        folderRead.readUnnamed(stop);
    }
    catch (...)
    {
        // Memory or threads that ran out: what was not read counts as unreadable.
        folderRead.giveUp();
        for (size_t i = 0; i < folderRead.entryCount(); ++i)
            entryRead[i] = true;
    }
    done = true;
    whenSomethingRead();
}
} // namespace x47390_file
