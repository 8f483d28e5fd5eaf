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
#include <map>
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

// The name of the file an entry names in the folder, taken as written (brackets, letters beyond ASCII); empty
// when its "File" text, trimmed, is missing or is no single file name.
juce::String installedName(const juce::XmlElement& entry)
{
    const auto name = childText(entry, fileName);
    if (name == "." || name == ".." || name.containsChar('/'))
        return {};
    return name;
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

// The names in the folder that may hold a library an entry could name: regular files ending in the installed
// extension (in any letter case), not hidden, whose names are text. Listed by name: the listing tells the
// type of each file, which most file systems give without a look at the file itself.
std::vector<std::string> listLibraryNames(const juce::File& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(platform::fileNameBytes(folder).c_str());
    if (listing == nullptr)
        return names;
    const juce::String extension = PresetFileManager::installedExtension;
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

// The index as the folder holds it now.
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

// A preset file's bytes and the library they hold; null when the file is none (or memory runs out).
std::unique_ptr<x47390_data::PresetData> readPresetBytes(const juce::File& file, juce::MemoryBlock& bytes)
{
    try
    {
        platform::RegularFileInputStream in(file);
        if (!in.openedOk() || in.readIntoMemoryBlock(bytes) == 0)
            return nullptr;
        auto library = std::make_unique<x47390_data::PresetData>();
        if (PresetFileReader(library.get()).read(bytes) != file::ReadError::noError)
            return nullptr;
        return library;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Whether an import may put a library of this DataID in place of the file: one of the folder's own names
// (not the index, the lock or a hidden file) that names nothing, or a regular file (not a link) holding a
// preset library of the same DataID. unchanged: it holds these very bytes already.
bool mayReplace(const juce::File& target, const juce::String& dataID, const juce::MemoryBlock& bytes, bool& unchanged)
{
    unchanged = false;
    const auto name = target.getFileName();
    if (name.isEmpty() || name.startsWithChar('.') || name == PresetFileManager::indexFileName)
        return false;
    struct stat info
    {
    };
    if (::lstat(platform::fileNameBytes(target).c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    juce::MemoryBlock held;
    const auto library = readPresetBytes(target, held);
    if (library == nullptr || !library->information.dataID.trim().equalsIgnoreCase(dataID.trim()))
        return false;
    unchanged = held == bytes;
    return true;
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

// Runs the read of each piece of work on a few threads at once.
template <class ReadOne>
void readOnThreads(size_t count, ReadOne&& readOne)
{
    std::atomic<size_t> next{0};
    workerThreads::run(workerThreads::countFor(count, PresetFileManager::maximumReadingThreads),
                       [&]
                       {
                           for (size_t i = next++; i < count; i = next++)
                               readOne(i);
                       });
}

using RecordsByName = std::map<juce::String, std::unique_ptr<x47390_data::PresetData>>;

// The list laid out in index order from the records at hand, each under the name of the file it came from;
// an entry without one is passed over, and a record that no entry names is left in records.
template <class Listed>
void layOut(x47390_data::PresetLibrary& libraries, std::vector<Listed>* listed, const juce::XmlElement& root,
            RecordsByName& records)
{
    if (listed != nullptr)
        listed->clear();
    for (auto* entry : root.getChildIterator())
    {
        const auto name = installedName(*entry);
        const auto found = records.find(name);
        if (name.isEmpty() || found == records.end() || found->second == nullptr)
            continue;
        if (listed != nullptr)
            listed->push_back({name, found->second.get()});
        libraries.addPresetData(std::move(found->second));
        records.erase(found);
    }
}

// The list's records by the names of their files, as far as the list still holds the records it was given;
// any other record goes to unknown.
template <class Listed>
RecordsByName takeListed(x47390_data::PresetLibrary& libraries, const std::vector<Listed>& listed,
                         std::vector<std::unique_ptr<x47390_data::PresetData>>& unknown)
{
    auto held = libraries.takeAll();
    RecordsByName records;
    const bool known = held.size() == listed.size() &&
                       std::equal(held.begin(), held.end(), listed.begin(),
                                  [](const auto& record, const Listed& l) { return record.get() == l.record; });
    for (size_t i = 0; i < held.size(); ++i)
    {
        if (known && records.count(listed[i].name) == 0)
            records.emplace(listed[i].name, std::move(held[i]));
        else
            unknown.push_back(std::move(held[i]));
    }
    return records;
}

void tellThePresetObservers()
{
    if (auto* broadcaster = data::PresetDataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->notifyPresetDataChanged();
}
} // namespace

// One read of the folder: the files the index names, in its order, then the libraries lying there unnamed.
struct PresetFileManager::FolderRead
{
    juce::File folder;
    // The entries' file names; empty for one that names none.
    std::vector<juce::String> names;
    // The list holds the entry's library already: it is not read.
    std::vector<char> listedAlready;
    std::unordered_set<std::string> named;
    std::map<std::string, FileStamp> passedOver;
    std::vector<ReadResult> results;

    struct Unnamed
    {
        juce::String name;
        FileStamp stamp;
        ReadResult result;
    };
    std::vector<Unnamed> unnamed;

    // Reads each entry's file (the records in previous, held at the same places, go just before theirs
    // are read, so that the reads take what they free); then whenRead(i). Nothing more is read once stop
    // is set.
    void readEntries(std::vector<std::unique_ptr<x47390_data::PresetData>>& previous, const std::atomic<bool>& stop,
                     const std::function<void(size_t)>& whenRead)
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

    // Reads the libraries lying in the folder that no entry names, but those passed over before unchanged.
    void readUnnamed(const std::atomic<bool>& stop)
    {
        for (const auto& name : listLibraryNames(folder))
        {
            if (named.count(name) != 0)
                continue;
            const auto stamp = stampOf(folder.getChildFile(juce::String::fromUTF8(name.c_str())));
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

    static FileStamp stampOf(const juce::File& file)
    {
        FileStamp stamp;
        struct stat info
        {
        };
        if (::lstat(platform::fileNameBytes(file).c_str(), &info) == 0)
            stamp = {(unsigned long long) info.st_dev, (unsigned long long) info.st_ino, (long long) info.st_size,
                     (long long) info.st_mtim.tv_sec, (long long) info.st_mtim.tv_nsec};
        return stamp;
    }

    // The read error of the first entry of the index that the list passes over (one that took an adopted
    // library is listed), or 0.
    template <class Listed>
    int firstError(const juce::XmlElement& root, const std::vector<Listed>& listed) const
    {
        std::unordered_set<std::string> listedNames;
        for (const auto& l : listed)
            listedNames.insert(l.name.toStdString());
        std::map<juce::String, int> codes;
        for (size_t i = 0; i < results.size(); ++i)
            codes.emplace(names[i], results[i].code);
        for (auto* entry : root.getChildIterator())
            if (const auto name = installedName(*entry); listedNames.count(name.toStdString()) == 0)
            {
                const auto code = codes.find(name);
                return code != codes.end() && code->second != file::ReadError::noError
                           ? code->second
                           : file::ReadError::failedToUncompressZipFile;
            }
        return file::ReadError::noError;
    }
};

// Created at start: what saves that a crash cut short left in the folder goes first. The index is read (and an
// unreadable one kept aside); what lies there without an entry waits for the first read, away from the start.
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
    indexRoot = std::move(loadIndex(folder).root);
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
    // The bytes are read once: the library listed is the one installed.
    juce::MemoryBlock bytes;
    auto library = readPresetBytes(file, bytes);
    if (library == nullptr)
        return false;
    const auto dataID = library->information.dataID;

    // The index is the one on disk, which another program may have changed since it was read here.
    const auto folder = getPresetFolder();
    const IndexLock lock(folder);
    if (!lock.allowsChanges())
        return false;
    auto loaded = loadIndex(folder);
    auto& root = *loaded.root;
    const juce::XmlElement before(root);
    juce::File made; // a new file, which goes again when the index cannot name it
    juce::String installedAs;
    bool unchanged = false;
    const auto install = [&](const juce::File& target)
    {
        return file::FileReplacer::replaceWithData(target, bytes.getData(), bytes.getSize()) == 0;
    };
    const bool installed = [&]
    {
        if (!loaded.writable || (onlyIntoAnEmptyIndex && root.getNumChildElements() > 0))
            return false;
        auto* entry = findEntry(root, dataID);
        if (const auto target = entry != nullptr ? installedFile(folder, *entry) : juce::File();
            target != juce::File() && mayReplace(target, dataID, bytes, unchanged))
        {
            installedAs = target.getFileName();
            return unchanged || install(target);
        }
        const auto name = makeUniqueFileName(folder, root, makeSafeFileName(dataID));
        if (name.isEmpty() || !install(folder.getChildFile(name)))
            return false;
        made = folder.getChildFile(name);
        installedAs = name;
        // An entry whose file could not take the library names the file just installed.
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
    if (!installed || !written)
        return false;

    // Only the library installed is new to the list; one imported unchanged keeps its record.
    if (auto* centre = x47390_data::DataCenter::getInstanceWithoutCreating())
    {
        auto& libraries = centre->getPresetLibrary();
        std::vector<std::unique_ptr<x47390_data::PresetData>> unknown;
        auto records = takeListed(libraries, listed, unknown);
        if (auto& held = records[installedAs]; held == nullptr || !unchanged)
            held = std::move(library);
        layOut(libraries, &listed, *indexRoot, records);
        tellThePresetObservers();
    }
    return true;
}

PresetFileManager::FolderRead PresetFileManager::prepareRead(bool keepListed) const
{
    FolderRead read;
    read.folder = getPresetFolder();
    std::unordered_set<std::string> listedNames;
    if (keepListed)
        for (const auto& l : listed)
            listedNames.insert(l.name.toStdString());
    for (auto* entry : indexRoot->getChildIterator())
    {
        const auto name = installedName(*entry);
        read.names.push_back(name);
        read.named.insert(name.toStdString());
        read.listedAlready.push_back(listedNames.count(name.toStdString()) != 0 ? 1 : 0);
    }
    read.passedOver = passedOver;
    return read;
}

std::map<juce::String, std::unique_ptr<x47390_data::PresetData>>
PresetFileManager::adoptUnnamedLibraries(FolderRead& read)
{
    RecordsByName adopted;
    if (read.unnamed.empty())
        return adopted;
    const IndexLock lock(read.folder);
    if (!lock.allowsChanges())
        return adopted; // another program holds the index: the next read adopts them
    auto loaded = loadIndex(read.folder);
    auto& root = *loaded.root;
    std::unordered_set<std::string> named;
    for (auto* entry : root.getChildIterator())
        named.insert(installedName(*entry).toStdString());
    for (auto& unnamed : read.unnamed)
    {
        auto& library = unnamed.result.preset;
        if (named.count(unnamed.name.toStdString()) != 0)
            continue; // an import named it meanwhile
        // A library an import would have installed, whose DataID no entry holds, or whose entry names no file.
        auto* entry = library != nullptr && makeSafeFileName(library->information.dataID).isNotEmpty()
                          ? findEntry(root, library->information.dataID)
                          : nullptr;
        if (library != nullptr && makeSafeFileName(library->information.dataID).isNotEmpty() && entry == nullptr)
            appendEntry(root, library->information.dataID, unnamed.name);
        else if (entry != nullptr && !installedFile(read.folder, *entry).existsAsFile())
            nameFile(*entry, unnamed.name);
        else
        {
            passedOver[unnamed.name.toStdString()] = unnamed.stamp;
            continue;
        }
        named.insert(unnamed.name.toStdString());
        loaded.changed = true;
        adopted.emplace(unnamed.name, std::move(library));
    }
    if (loaded.changed && loaded.writable)
        writeIndex(read.folder, root);
    indexRoot = std::move(loaded.root);
    return adopted;
}

int PresetFileManager::reloadInto(x47390_data::PresetLibrary& libraries, bool isDataCentreList)
{
    auto read = prepareRead(false);
    // The records held so far go one by one, each just before its place is read again: what they free is
    // taken by the next reads instead of going back to the system and being faulted in anew.
    auto previous = libraries.takeAll();
    const std::atomic<bool> neverStop{false};
    read.readEntries(previous, neverStop, nullptr);
    previous.clear();
    read.readUnnamed(neverStop);

    auto records = adoptUnnamedLibraries(read);
    for (size_t i = 0; i < read.names.size(); ++i)
        if (read.results[i].preset != nullptr)
            records.emplace(read.names[i], std::move(read.results[i].preset));
    std::vector<Listed> laidOut;
    layOut(libraries, &laidOut, *indexRoot, records);
    const int code = read.firstError(*indexRoot, laidOut);
    if (isDataCentreList)
        listed = std::move(laidOut);
    return code;
}

int PresetFileManager::reloadPresetLibraries(x47390_data::PresetLibrary& libraries)
{
    auto* centre = x47390_data::DataCenter::getInstanceWithoutCreating();
    return reloadInto(libraries, centre != nullptr && &centre->getPresetLibrary() == &libraries);
}

int PresetFileManager::reloadPresetLibraries()
{
    stopReadingPresetLibraries();
    const int code = reloadInto(x47390_data::DataCenter::getInstance()->getPresetLibrary(), true);
    data::PresetDataChangeBroadcaster::getInstance()->notifyPresetDataChanged();
    return code;
}

struct PresetFileManager::Reading
{
    unsigned number = 0;
    std::function<void(int)> whenRead;
    FolderRead read;
    // Set by the threads once an entry's file has been dealt with, and once the unnamed ones have.
    std::unique_ptr<std::atomic<bool>[]> entryRead;
    std::atomic<bool> unnamedRead{false};
    // The entries the list has dealt with, in index order (message thread).
    size_t listedUpTo = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> stepAsked{false};
    // Records the list held that are no longer its own: freed on the reading thread.
    std::vector<std::unique_ptr<x47390_data::PresetData>> dropped;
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
    auto& r = *reading;
    // What the list holds of the index stays; anything else in it goes.
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    auto records = takeListed(libraries, listed, r.dropped);
    layOut(libraries, &listed, *indexRoot, records);
    for (auto& record : records)
        r.dropped.push_back(std::move(record.second));

    r.read = prepareRead(true);
    const auto count = r.read.names.size();
    r.entryRead = std::make_unique<std::atomic<bool>[]>(count);
    for (size_t i = 0; i < count; ++i)
        r.entryRead[i] = false;
    libraries.setReadingProgress({0, (int) count});
    tellThePresetObservers();

    const auto askForAStep = [&r, number]
    {
        if (!r.stepAsked.exchange(true))
            callManager([number](PresetFileManager& manager) { manager.takeReadLibraries(number); });
    };
    const auto readAll = [&r, askForAStep]
    {
        r.dropped.clear();
        try
        {
            std::vector<std::unique_ptr<x47390_data::PresetData>> nothingHeld;
            r.read.readEntries(nothingHeld, r.stop,
                               [&r, askForAStep](size_t i)
                               {
                                   r.entryRead[i] = true;
                                   askForAStep();
                               });
            r.read.readUnnamed(r.stop);
        }
        catch (...)
        {
            // Memory or threads that ran out: what was not read counts as unreadable.
            r.read.unnamed.clear();
            r.read.results.resize(r.read.names.size());
            for (size_t i = 0; i < r.read.names.size(); ++i)
                r.entryRead[i] = true;
        }
        r.unnamedRead = true;
        askForAStep();
    };
    try
    {
        r.thread = std::thread(
            [readAll]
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

// A step on the message thread: the list takes the next libraries read, in index order, a few at a time.
void PresetFileManager::takeReadLibraries(unsigned number)
{
    if (reading == nullptr || reading->number != number)
        return;
    auto& r = *reading;
    r.stepAsked = false;
    const auto count = r.read.names.size();
    RecordsByName fresh;
    int taken = 0;
    for (; r.listedUpTo < count && r.entryRead[r.listedUpTo] && taken < maximumListedInOneStep; ++r.listedUpTo)
        if (auto& library = r.read.results[r.listedUpTo].preset; library != nullptr)
        {
            fresh.emplace(r.read.names[r.listedUpTo], std::move(library));
            ++taken;
        }

    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    if (!fresh.empty())
    {
        // A library listed meanwhile (an import) keeps its record.
        std::vector<std::unique_ptr<x47390_data::PresetData>> unknown;
        auto records = takeListed(libraries, listed, unknown);
        for (auto& library : fresh)
            records.emplace(library.first, std::move(library.second));
        layOut(libraries, &listed, *indexRoot, records);
    }
    libraries.setReadingProgress({(int) r.listedUpTo, (int) count});
    tellThePresetObservers();

    if (r.listedUpTo == count && r.unnamedRead)
        finishReading();
    else if (r.listedUpTo < count && r.entryRead[r.listedUpTo] && !r.stepAsked.exchange(true))
        callManager([number](PresetFileManager& manager) { manager.takeReadLibraries(number); });
}

void PresetFileManager::finishReading()
{
    if (reading->thread.joinable())
        reading->thread.join();
    const auto r = std::move(reading);
    auto& libraries = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    if (auto adopted = adoptUnnamedLibraries(r->read); !adopted.empty())
    {
        std::vector<std::unique_ptr<x47390_data::PresetData>> unknown;
        auto records = takeListed(libraries, listed, unknown);
        for (auto& library : adopted)
            records.emplace(library.first, std::move(library.second));
        layOut(libraries, &listed, *indexRoot, records);
    }
    if (factoryInstallAwaitsTheRead)
    {
        factoryInstallAwaitsTheRead = false;
        installFactoryPresetLibrary();
    }
    libraries.setReadingProgress({});
    tellThePresetObservers();
    if (r->whenRead)
        r->whenRead(r->read.firstError(*indexRoot, listed));
}

void PresetFileManager::stopReadingPresetLibraries()
{
    if (reading == nullptr)
        return;
    reading->stop = true;
    if (reading->thread.joinable())
        reading->thread.join();
    reading.reset();
    if (auto* centre = x47390_data::DataCenter::getInstanceWithoutCreating();
        centre != nullptr && centre->getPresetLibrary().getReadingProgress().isReading())
    {
        centre->getPresetLibrary().setReadingProgress({});
        tellThePresetObservers();
    }
}

bool PresetFileManager::installFactoryPresetLibrary()
{
    if (indexRoot->getNumChildElements() > 0)
        return false;
    // Libraries lying there unnamed (an index lost) are the user's: the read adopts them first.
    const auto folder = getPresetFolder();
    for (const auto& name : listLibraryNames(folder))
        if (const auto before = passedOver.find(name);
            before == passedOver.end() ||
            !(before->second == FolderRead::stampOf(folder.getChildFile(juce::String::fromUTF8(name.c_str())))))
        {
            factoryInstallAwaitsTheRead = true;
            return false;
        }
    const auto temporary = writeTemporaryFile(getFactoryPresetLibraryData(), getFactoryPresetLibrarySize(),
                                              "TempPresetData", ".snvrpreset");
    if (temporary == juce::File())
        return false;
    const bool installed = importLibrary(temporary, true);
    temporary.deleteFile();
    return installed;
}
} // namespace x47390_file
