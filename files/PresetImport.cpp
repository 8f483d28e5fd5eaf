#include "files/PresetImport.h"

#include "data/PresetData.h"
#include "files/FileReader.h"
#include "files/FileReplacer.h"
#include "files/FileWriter.h"
#include "files/MemoryBasedZipUncompressor.h"
#include "files/PresetFileReader.h"
#include "platform/system/FileNameBytes.h"
#include "platform/system/RegularFileInputStream.h"

#include <cerrno>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace x47390_file
{
namespace
{
// Names that others take while the import writes, one after the other, are given up on after this many.
constexpr int maximumNameAttempts = 100;

// A preset file's bytes and the library they hold; null when the file is none (or memory runs out).
std::unique_ptr<x47390_data::PresetData> readPresetBytes(const juce::File& file, juce::MemoryBlock& bytes)
{
    try
    {
        platform::RegularFileInputStream in(file);
        // Larger than any preset archive, it is refused unread: read whole it could take all the memory.
        if (!in.openedOk() || in.getTotalLength() > MemoryBasedZipUncompressor::maximumArchiveSize ||
            in.readIntoMemoryBlock(bytes) == 0)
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
    if (name.isEmpty() || name.startsWithChar('.') || name == presetIndex::fileName)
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
            if (presetIndex::installedName(*entry) == name)
                return true;
        return false;
    };
    auto name = safeID + presetIndex::installedExtension;
    for (int number = 2; isTaken(name); ++number)
        name = safeID + "_" + juce::String(number) + presetIndex::installedExtension;
    return name;
}

// Whether the folder takes no file of this name, however it is spelt: longer than its file system allows.
bool isTooLongAName(const juce::File& folder, const juce::String& name)
{
    const long longest = ::pathconf(platform::fileNameBytes(folder).c_str(), _PC_NAME_MAX);
    return name.getNumBytesAsUTF8() > (size_t) (longest > 0 ? longest : 255);
}

// Why an import that wrote nothing failed, when nothing more telling is known.
PresetImport::Failure writeFailure(const juce::File& folder)
{
    const bool writable = ::access(platform::fileNameBytes(folder).c_str(), W_OK | X_OK) == 0;
    return writable ? PresetImport::Failure::other : PresetImport::Failure::folderNotWritable;
}
} // namespace

std::function<void(const juce::File&)> PresetImport::beforeWriting;

PresetImport::Outcome PresetImport::run(const juce::File& folder, const juce::File& file, bool onlyIntoAnEmptyIndex,
                                        const PresetIndexLock::Wait& wait)
{
    Outcome outcome;
    // The bytes are read once: the library listed is the one installed.
    juce::MemoryBlock bytes;
    outcome.library = readPresetBytes(file, bytes);
    if (outcome.library == nullptr)
    {
        outcome.failure = Failure::notAPresetFile;
        return outcome;
    }
    const auto dataID = outcome.library->information.dataID;

    const PresetIndexLock lock(folder, wait);
    if (!lock.allowsChanges())
    {
        outcome.failure = Failure::indexLocked;
        return outcome;
    }
    auto loaded = presetIndex::load(folder);
    auto& root = *loaded.root;
    const juce::XmlElement before(root);
    juce::File made; // a new file, which goes again when the index cannot name it
    const auto write = [&](const juce::File& target, file::FileReplacer::Existing existing)
    {
        if (beforeWriting)
            beforeWriting(target);
        return file::FileReplacer::writeInOwnFolder(target, bytes.getData(), bytes.getSize(), existing);
    };
    const bool installed = [&]
    {
        if (!loaded.writable || (onlyIntoAnEmptyIndex && root.getNumChildElements() > 0))
            return false;
        auto* entry = presetIndex::findEntry(root, dataID);
        if (const auto target = entry != nullptr ? presetIndex::installedFile(folder, *entry) : juce::File();
            target != juce::File() && mayReplace(target, dataID, bytes, outcome.unchanged))
        {
            outcome.installedAs = target.getFileName();
            // A link that took the file's place meanwhile goes itself.
            return outcome.unchanged ||
                   write(target, file::FileReplacer::Existing::replace) == file::WriteError::noError;
        }
        // A name that something takes meanwhile (a link a sync tool makes, another program's file) stays its own.
        juce::String name;
        for (int attempt = 0; attempt < maximumNameAttempts; ++attempt)
        {
            name = makeUniqueFileName(folder, root, presetIndex::makeSafeFileName(dataID));
            if (name.isNotEmpty() && isTooLongAName(folder, name))
            {
                outcome.failure = Failure::dataIDTooLong;
                return false;
            }
            const int result = name.isEmpty() ? file::WriteError::openFile
                                              : write(folder.getChildFile(name), file::FileReplacer::Existing::keep);
            if (result == file::WriteError::noError)
                break;
            name.clear();
            if (result != file::FileReplacer::nameTaken)
                break;
        }
        if (name.isEmpty())
            return false;
        made = folder.getChildFile(name);
        outcome.installedAs = name;
        // An entry whose file could not take the library names the file just installed.
        if (entry != nullptr)
            presetIndex::nameFile(*entry, name);
        else
            presetIndex::appendEntry(root, dataID, name);
        loaded.changed = true;
        return true;
    }();

    const bool written = !loaded.changed || !loaded.writable || [&]
    {
        if (beforeWriting)
            beforeWriting(folder.getChildFile(presetIndex::fileName));
        return presetIndex::write(folder, root);
    }();
    if (!written)
    {
        // An entry that is not on disk would not be there at the next start: the import has failed.
        if (made != juce::File())
            made.deleteFile();
        root = before;
    }
    outcome.index = std::move(loaded.root);
    outcome.installed = installed && written;
    if (!outcome.installed && outcome.failure == Failure::none)
        outcome.failure = writeFailure(folder);
    return outcome;
}
} // namespace x47390_file
