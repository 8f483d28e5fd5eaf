#include "files/PresetImport.h"

#include "data/PresetData.h"
#include "files/FileReader.h"
#include "files/FileReplacer.h"
#include "files/PresetFileReader.h"
#include "platform/system/FileNameBytes.h"
#include "platform/system/RegularFileInputStream.h"

#include <cerrno>
#include <new>

#include <sys/stat.h>

namespace x47390_file
{
namespace
{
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
} // namespace

PresetImport::Outcome PresetImport::run(const juce::File& folder, const juce::File& file, bool onlyIntoAnEmptyIndex,
                                        const PresetIndexLock::Wait& wait)
{
    Outcome outcome;
    // The bytes are read once: the library listed is the one installed.
    juce::MemoryBlock bytes;
    outcome.library = readPresetBytes(file, bytes);
    if (outcome.library == nullptr)
        return outcome;
    const auto dataID = outcome.library->information.dataID;

    const PresetIndexLock lock(folder, wait);
    if (!lock.allowsChanges())
        return outcome;
    auto loaded = presetIndex::load(folder);
    auto& root = *loaded.root;
    const juce::XmlElement before(root);
    juce::File made; // a new file, which goes again when the index cannot name it
    const auto install = [&](const juce::File& target)
    {
        return file::FileReplacer::replaceWithData(target, bytes.getData(), bytes.getSize()) == 0;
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
            return outcome.unchanged || install(target);
        }
        const auto name = makeUniqueFileName(folder, root, presetIndex::makeSafeFileName(dataID));
        if (name.isEmpty() || !install(folder.getChildFile(name)))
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

    const bool written = !loaded.changed || !loaded.writable || presetIndex::write(folder, root);
    if (!written)
    {
        // An entry that is not on disk would not be there at the next start: the import has failed.
        if (made != juce::File())
            made.deleteFile();
        root = before;
    }
    outcome.index = std::move(loaded.root);
    outcome.installed = installed && written;
    return outcome;
}
} // namespace x47390_file
