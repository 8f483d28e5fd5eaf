#include "files/PresetFileManager.h"
#include "files/WorkerThreads.h"

#include "data/DataCenter.h"
#include "data/PresetData.h"
#include "data/PresetDataChangeBroadcaster.h"
#include "data/XmlText.h"
#include "files/FactoryPresetLibrary.h"
#include "files/FileReplacer.h"
#include "files/PresetFileReader.h"
#include "platform/system/FileNameBytes.h"
#include "platform/system/RegularFileInputStream.h"
#include "platform/system/StoppableWait.h"
#include "platform/system/SystemFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace x47390_file
{
namespace
{
constexpr const char* indexRootName = "sonavire_PresetInformation";
constexpr const char* entryName = "Preset";
constexpr const char* dataIDName = "DataID";
constexpr const char* fileName = "File";
// Held while the index is read, changed and written again.
constexpr const char* lockFileName = ".PresetFileInformation.xml.lock";
// Our own index holds two short texts per library; anything far larger is not one.
constexpr juce::int64 maximumIndexSize = 8 * 1024 * 1024;
// Kept-aside indexes are numbered up to this.
constexpr int maximumKeptAside = 1000;

// An entry's text, without the white space and line breaks an XML formatter puts around it.
juce::String childText(const juce::XmlElement& entry, const char* name)
{
    const auto* child = data::firstChildNamed(entry, name);
    return child != nullptr ? child->getAllSubText().trim() : juce::String();
}

// The first entry whose DataID is this one, letter case and white space around it ignored.
juce::XmlElement* findEntry(const juce::XmlElement& root, const juce::String& dataID)
{
    const auto wanted = dataID.trim();
    for (auto* entry : root.getChildIterator())
        if (childText(*entry, dataIDName).equalsIgnoreCase(wanted))
            return entry;
    return nullptr;
}

// The name of the file an entry names in the folder; empty when its "File" text, trimmed, is missing or
// unusable.
juce::String installedName(const juce::XmlElement& entry)
{
    return PresetFileManager::makeSafeFileName(childText(entry, fileName));
}

juce::File installedFile(const juce::File& folder, const juce::XmlElement& entry)
{
    const auto name = installedName(entry);
    if (name.isEmpty())
        return {};
    const auto file = folder.getChildFile(name);
    return file.getParentDirectory() == folder ? file : juce::File();
}

void appendEntry(juce::XmlElement& root, const juce::String& dataID, const juce::String& name)
{
    auto* entry = root.createNewChildElement(entryName);
    data::addTextChild(*entry, dataIDName, dataID);
    data::addTextChild(*entry, fileName, name);
}

void nameFile(juce::XmlElement& entry, const juce::String& name)
{
    if (const auto* previous = data::firstChildNamed(entry, fileName))
        entry.removeChildElement(const_cast<juce::XmlElement*>(previous), true);
    data::addTextChild(entry, fileName, name);
}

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

bool isSafeFileNameCharacter(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ' ';
}

// The names in the folder that an import could have given a library: makeSafeFileName keeps them as they are,
// they end in the installed extension and name regular files. Listed by name: the listing tells the type of
// each file, which most file systems give without a look at the file itself.
std::vector<std::string> listLibraryNames(const juce::File& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(platform::fileNameBytes(folder).c_str());
    if (listing == nullptr)
        return names;
    const std::string extension = PresetFileManager::installedExtension;
    while (const auto* entry = ::readdir(listing))
    {
        const std::string name(entry->d_name);
        if (name.size() <= extension.size() || name.front() == '.' ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return isSafeFileNameCharacter((unsigned char) c); }))
            continue;
        struct stat info
        {
        };
        if (entry->d_type == DT_REG ||
            (entry->d_type == DT_UNKNOWN &&
             ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)))
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// Only an index of ours lists the folder's libraries: its root, and entries that each hold a DataID. Another
// document (a later version's index, another program's file) is no list of them.
bool isIndex(const juce::XmlElement& root)
{
    if (!data::tagNameIs(root, indexRootName))
        return false;
    for (auto* entry : root.getChildIterator())
        if (!data::tagNameIs(*entry, entryName) || data::firstChildNamed(*entry, dataIDName) == nullptr)
            return false;
    return true;
}

// The index file's document; null when it is none of ours or cannot be read.
std::unique_ptr<juce::XmlElement> readIndex(const juce::File& index)
{
    std::unique_ptr<juce::XmlElement> root;
    juce::MemoryBlock bytes;
    if (platform::RegularFileInputStream in(index);
        in.openedOk() && (juce::int64) in.readIntoMemoryBlock(bytes, maximumIndexSize + 1) <= maximumIndexSize)
        root = data::parseDocumentBytes(bytes.getData(), bytes.getSize());
    if (root != nullptr && !isIndex(*root))
        root.reset();
    return root;
}

// Moves an index that cannot be read out of the way for the user to look at, under a name that says what it
// is and never over an earlier one; false when it cannot be moved.
bool keepAside(const juce::File& index)
{
    const auto from = platform::fileNameBytes(index);
    for (int number = 1; number <= maximumKeptAside; ++number)
    {
        const auto kept = index.getSiblingFile(index.getFileNameWithoutExtension() + " (unreadable" +
                                               (number > 1 ? " " + juce::String(number) : juce::String()) + ")" +
                                               index.getFileExtension());
        const auto to = platform::fileNameBytes(kept);
        int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // A file system that cannot refuse to replace in a rename does it as a link, which can.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            moved = ::link(from.c_str(), to.c_str());
            if (moved == 0)
                ::unlink(from.c_str());
        }
        if (moved == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Finishes what left a library in the folder without an entry (an import that a crash cut short, a library
// copied back, an index lost): a preset library whose DataID no entry holds gets an entry at the end, in the
// order of the file names; an entry that names no file there takes the library of its DataID. A library
// whose DataID is listed already, a file that is no preset library, a link and a name an entry cannot hold
// stay where they are, as they are. True when the index changed.
bool adoptUnnamedLibraries(const juce::File& folder, juce::XmlElement& root)
{
    // Looked up once for each file in the folder: a thousand libraries make a thousand of each.
    std::unordered_set<std::string> named;
    for (auto* entry : root.getChildIterator())
        named.insert(installedName(*entry).toStdString());
    juce::StringArray unnamed;
    for (const auto& name : listLibraryNames(folder))
        if (named.count(name) == 0)
            unnamed.add(juce::String(name));
    unnamed.sort(false);

    bool changed = false;
    for (const auto& name : unnamed)
    {
        std::unique_ptr<x47390_data::PresetData> library;
        if (readLibrary(folder.getChildFile(name), library) != file::ReadError::noError ||
            PresetFileManager::makeSafeFileName(library->information.dataID).isEmpty())
            continue; // no library an import would have installed
        const auto& dataID = library->information.dataID;
        if (auto* entry = findEntry(root, dataID); entry == nullptr)
            appendEntry(root, dataID, name);
        else if (!installedFile(folder, *entry).existsAsFile())
            nameFile(*entry, name);
        else
            continue;
        changed = true;
    }
    return changed;
}

// The index as the folder holds it now, with what lies there unnamed adopted.
struct LoadedIndex
{
    std::unique_ptr<juce::XmlElement> root;
    // An index that can neither be read nor kept aside stays as it is: nothing is written over it.
    bool writable = true;
    // Not yet written as it is.
    bool changed = false;
};

LoadedIndex loadIndex(const juce::File& folder)
{
    LoadedIndex loaded;
    const auto index = folder.getChildFile(PresetFileManager::indexFileName);
    if (index.existsAsFile())
    {
        loaded.root = readIndex(index);
        if (loaded.root == nullptr)
            loaded.writable = keepAside(index);
    }
    if (loaded.root == nullptr)
        loaded.root = std::make_unique<juce::XmlElement>(indexRootName);
    loaded.changed = adoptUnnamedLibraries(folder, *loaded.root);
    return loaded;
}

// Written whole: the rename puts the new index in place of the old one at once, and a start or an import
// killed before it leaves the old one.
bool writeIndex(const juce::File& folder, const juce::XmlElement& root)
{
    const auto text = data::toDocumentText(root);
    return file::FileReplacer::replaceWithData(folder.getChildFile(PresetFileManager::indexFileName),
                                               text.toRawUTF8(), text.getNumBytesAsUTF8()) == 0;
}

// Held while the index is read, changed and written: two programs that share the folder (two hosts on a
// network folder) each change the index the other wrote last, and neither drops the other's entry.
class IndexLock
{
public:
    explicit IndexLock(const juce::File& folder)
        : fd(::open(platform::fileNameBytes(folder.getChildFile(lockFileName)).c_str(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644))
    {
        // Without a lock (a folder that takes no file, a file system without locks) the work goes on alone.
        if (fd >= 0)
            taken = waitForIndexLock(fd, folder.getChildFile(lockFileName));
    }

    ~IndexLock()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // False when another program held the lock until the wait for it ended: nothing may change then.
    bool allowsChanges() const noexcept { return taken; }

    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

private:
    static bool waitForIndexLock(int fd, const juce::File& file)
    {
        if (PresetFileManager::waitForIndexLock)
            return PresetFileManager::waitForIndexLock(fd, file);
        return platform::lockExclusively(fd, {}) != platform::LockOutcome::stopped;
    }

    const int fd;
    bool taken = true;
};

bool isSameFile(const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(a.getFullPathName().toRawUTF8(), &first) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool copyInto(const juce::File& source, const juce::File& target)
{
    juce::MemoryBlock bytes;
    platform::RegularFileInputStream in(source);
    return in.openedOk() && in.readIntoMemoryBlock(bytes) > 0 &&
           file::FileReplacer::replaceWithData(target, bytes.getData(), bytes.getSize()) == 0;
}

// A name no entry holds and nothing in the folder has: DataIDs that make the same safe name keep their own
// files, and nothing lying there unnamed (a user's file, a link) is written over. Empty when safeID is.
juce::String makeUniqueFileName(const juce::File& folder, const juce::XmlElement& root, const juce::String& safeID)
{
    if (safeID.isEmpty())
        return {};
    const auto isTaken = [&](const juce::String& name)
    {
        struct stat info
        {
        };
        if (::lstat(platform::fileNameBytes(folder.getChildFile(name)).c_str(), &info) == 0)
            return true;
        for (auto* entry : root.getChildIterator())
            if (installedName(*entry) == name)
                return true;
        return false;
    };
    auto name = safeID + PresetFileManager::installedExtension;
    for (int number = 2; isTaken(name); ++number)
        name = safeID + "_" + juce::String(number) + PresetFileManager::installedExtension;
    return name;
}

// A new, uniquely named file in the temporary folder holding the bytes; invalid on failure.
juce::File writeTemporaryFile(const void* data, size_t size, const juce::String& prefix, const juce::String& suffix)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto file = folder.getChildFile(prefix + "-" + juce::String((int) ::getpid()) + "-" +
                                              juce::String::toHexString(random.nextInt()) + suffix);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const auto* bytes = static_cast<const char*>(data);
        size_t left = size;
        bool ok = true;
        while (ok && left > 0)
        {
            const auto written = ::write(fd, bytes, left);
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            if (ok)
            {
                bytes += written;
                left -= static_cast<size_t>(written);
            }
        }
        ok = (::close(fd) == 0) && ok;
        if (ok)
            return file;
        file.deleteFile();
        return {};
    }
    return {};
}

struct ReadResult
{
    std::unique_ptr<x47390_data::PresetData> preset;
    int code = file::ReadError::failedToUncompressZipFile;
};

// Reads the files on several threads at once, each into a record of its own that the list then takes
// over (a copy would hold the library twice until the reading is over). A file after one that failed is
// not read, nor is any once stop is set. The record held at a place goes just before that place is read.
std::vector<ReadResult> readFiles(const std::vector<juce::File>& files,
                                  std::vector<std::unique_ptr<x47390_data::PresetData>>& previous,
                                  const std::atomic<bool>& stop)
{
    std::vector<ReadResult> results(files.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> firstFailure{files.size()};
    const auto readFrom = [&]
    {
        for (size_t i = next++; i < files.size(); i = next++)
        {
            if (i < previous.size())
                previous[i].reset();
            if (stop || i > firstFailure || files[i] == juce::File())
                continue; // not read: the list ends before it
            results[i].code = readLibrary(files[i], results[i].preset);
            if (results[i].code != file::ReadError::noError)
                for (auto failed = firstFailure.load(); i < failed && !firstFailure.compare_exchange_weak(failed, i);)
                {
                }
        }
    };
    workerThreads::run(workerThreads::countFor(files.size(), PresetFileManager::maximumReadingThreads), readFrom);
    return results;
}

// The list takes the records in order up to the first file that failed, whose read error is returned.
int addInOrder(std::vector<ReadResult>& results, x47390_data::PresetLibrary& libraries)
{
    for (auto& result : results)
    {
        if (result.preset == nullptr)
            return result.code;
        libraries.addPresetData(std::move(result.preset));
    }
    return file::ReadError::noError;
}
} // namespace

// Created at start: what saves that a crash cut short left in the folder goes first; what lies there without
// an entry is adopted, and the index written once if that changed it.
PresetFileManager::PresetFileManager()
{
    const auto folder = getPresetFolder();
    file::FileReplacer::removeStaleTemporaries(folder);
    const IndexLock lock(folder);
    if (!lock.allowsChanges())
    {
        // Nothing another program may be changing is adopted or kept aside: this manager lists no library.
        indexRoot = std::make_unique<juce::XmlElement>(indexRootName);
        return;
    }
    auto loaded = loadIndex(folder);
    if (loaded.changed && loaded.writable)
        writeIndex(folder, *loaded.root);
    indexRoot = std::move(loaded.root);
}

std::function<juce::File()> PresetFileManager::preferencesFolder;
std::function<bool(int, const juce::File&)> PresetFileManager::waitForIndexLock;

// A read still running stops before the manager goes; its threads touch nothing else of the program.
PresetFileManager::~PresetFileManager() { stopReadingPresetLibraries(); }

juce::File PresetFileManager::getPresetFolder()
{
    const auto folder =
        (preferencesFolder ? preferencesFolder() : platform::applicationPreferencesFolder()).getChildFile(presetFolderName);
    if (!folder.exists())
        folder.createDirectory();
    return folder;
}

juce::File PresetFileManager::getIndexFile()
{
    return getPresetFolder().getChildFile(indexFileName);
}

juce::String PresetFileManager::makeSafeFileName(const juce::String& text)
{
    // Built as bytes: appending to a juce::String measures and copies the whole text for every character.
    std::string safe;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        safe += isSafeFileNameCharacter(c) ? (char) c : '_';
    }
    if (safe.empty() || safe.front() == '.')
        return {};
    return juce::String(safe);
}

juce::File PresetFileManager::getInstalledFile(const juce::XmlElement& entry) const
{
    return installedFile(getPresetFolder(), entry);
}

bool PresetFileManager::importPresetFile(const juce::File& file) { return importLibrary(file, false); }

bool PresetFileManager::importLibrary(const juce::File& file, bool onlyIntoAnEmptyIndex)
{
    juce::String dataID;
    {
        std::unique_ptr<x47390_data::PresetData> preset;
        if (readLibrary(file, preset) != file::ReadError::noError)
            return false;
        dataID = preset->information.dataID;
    }

    // The index is the one on disk, which another program may have changed since it was read here.
    const auto folder = getPresetFolder();
    const IndexLock lock(folder);
    if (!lock.allowsChanges())
        return false;
    auto loaded = loadIndex(folder);
    auto& root = *loaded.root;
    const juce::XmlElement before(root);
    juce::File made; // a new file, which goes again when the index cannot name it
    const bool installed = [&]
    {
        if (!loaded.writable || (onlyIntoAnEmptyIndex && root.getNumChildElements() > 0))
            return false;
        auto* entry = findEntry(root, dataID);
        // Importing the installed file itself keeps it; any other file replaces it only once copied whole.
        if (const auto target = entry != nullptr ? installedFile(folder, *entry) : juce::File(); target != juce::File())
            return isSameFile(file, target) || copyInto(file, target);
        const auto name = makeUniqueFileName(folder, root, makeSafeFileName(dataID));
        if (name.isEmpty() || !copyInto(file, folder.getChildFile(name)))
            return false;
        made = folder.getChildFile(name);
        // An entry whose "File" was unusable names the file just installed.
        if (entry != nullptr)
            nameFile(*entry, name);
        else
            appendEntry(root, dataID, name);
        loaded.changed = true;
        return true;
    }();

    const bool written = !loaded.changed || !loaded.writable || writeIndex(folder, root);
    if (!written)
    {
        // An entry that is not on disk would not be there at the next start: the import has failed.
        if (made != juce::File())
            made.deleteFile();
        root = before;
    }
    *indexRoot = std::move(root);
    return installed && written;
}

std::vector<juce::File> PresetFileManager::getInstalledFiles() const
{
    const auto folder = getPresetFolder();
    std::vector<juce::File> files;
    for (auto* entry : indexRoot->getChildIterator())
        files.push_back(installedFile(folder, *entry));
    return files;
}

int PresetFileManager::reloadPresetLibraries(x47390_data::PresetLibrary& libraries) const
{
    // The records held so far go one by one, each just before its place is read again: what they free is
    // taken by the next reads instead of going back to the system and being faulted in anew.
    auto previous = libraries.takeAll();
    const auto files = getInstalledFiles();
    const std::atomic<bool> neverStop{false};
    auto results = readFiles(files, previous, neverStop);
    return addInOrder(results, libraries);
}

int PresetFileManager::reloadPresetLibraries()
{
    stopReadingPresetLibraries();
    const int code = reloadPresetLibraries(x47390_data::DataCenter::getInstance()->getPresetLibrary());
    if (code == file::ReadError::noError)
        data::PresetDataChangeBroadcaster::getInstance()->notifyPresetDataChanged();
    return code;
}

struct PresetFileManager::Reading
{
    unsigned number = 0;
    std::vector<juce::File> files;
    std::function<void(int)> whenRead;
    std::vector<ReadResult> results;
    std::atomic<bool> stop{false};
    std::thread thread;
};

namespace
{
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

// Tells apart the reads of every manager of this run: a message of one stopped, or of a manager gone, finds
// no read of its number.
unsigned lastReadNumber = 0;

template <class Fn>
void callManager(Fn&& fn)
{
    juce::MessageManager::callAsync(
        [fn]
        {
            if (auto* manager = PresetFileManager::getInstanceWithoutCreating())
                fn(*manager);
        });
}
} // namespace

std::function<void(std::function<void()>)> PresetFileManager::deferReading;

void PresetFileManager::startReadingPresetLibraries(std::function<void(int)> whenRead)
{
    stopReadingPresetLibraries();
    reading = std::make_unique<Reading>();
    const auto number = ++lastReadNumber;
    reading->number = number;
    reading->whenRead = std::move(whenRead);
    const auto begin = [number]
    {
        if (auto* manager = getInstanceWithoutCreating())
            manager->beginReading(number);
    };
    // From the message loop, once deferReading lets it: at start, the window is made and drawn first.
    juce::MessageManager::callAsync(
        [begin]
        {
            if (deferReading)
                deferReading(begin);
            else
                begin();
        });
}

void PresetFileManager::beginReading(unsigned number)
{
    if (reading == nullptr || reading->number != number || reading->thread.joinable())
        return;
    auto& read = *reading;
    read.files = getInstalledFiles();
    const auto readAll = [&read]
    {
        try
        {
            std::vector<std::unique_ptr<x47390_data::PresetData>> nothingHeld;
            read.results = readFiles(read.files, nothingHeld, read.stop);
        }
        catch (...)
        {
            read.results.clear(); // the first file counts as failed
        }
    };
    try
    {
        read.thread = std::thread(
            [readAll, number]
            {
                yieldToTheWindows();
                readAll();
                callManager([number](PresetFileManager& manager) { manager.finishReading(number); });
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: read here, as a reload does.
        readAll();
        finishReading(number);
    }
}

void PresetFileManager::finishReading(unsigned number)
{
    if (reading == nullptr || reading->number != number)
        return;
    if (reading->thread.joinable())
        reading->thread.join();
    const auto read = std::move(reading);
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    libraries.clear();
    read->results.resize(read->files.size());
    const int code = addInOrder(read->results, libraries);
    data::PresetDataChangeBroadcaster::getInstance()->notifyPresetDataChanged();
    if (read->whenRead)
        read->whenRead(code);
}

void PresetFileManager::stopReadingPresetLibraries()
{
    if (reading == nullptr)
        return;
    reading->stop = true;
    if (reading->thread.joinable())
        reading->thread.join();
    reading.reset();
}

bool PresetFileManager::installFactoryPresetLibrary()
{
    if (indexRoot->getNumChildElements() > 0)
        return false;
    const auto temporary = writeTemporaryFile(getFactoryPresetLibraryData(), getFactoryPresetLibrarySize(),
                                              "TempPresetData", ".snvrpreset");
    if (temporary == juce::File())
        return false;
    const bool installed = importLibrary(temporary, true);
    temporary.deleteFile();
    return installed;
}
} // namespace x47390_file
