#include "files/PresetIndex.h"

#include "data/XmlText.h"
#include "files/FileReplacer.h"
#include "files/FileWriter.h"
#include "platform/system/FileNameBytes.h"
#include "platform/system/RegularFileInputStream.h"
#include "platform/system/StoppableWait.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace x47390_file::presetIndex
{
namespace
{
constexpr const char* entryName = "Preset";
constexpr const char* dataIDName = "DataID";
constexpr const char* fileChildName = "File";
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

bool isSafeFileNameCharacter(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ' ';
}

// Only an index of ours lists the folder's libraries: its root, and entries that each hold a DataID. Another
// document (a later version's index, another program's file) is no list of them.
bool isIndex(const juce::XmlElement& root)
{
    if (!data::tagNameIs(root, rootName))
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
} // namespace

std::unique_ptr<juce::XmlElement> makeEmpty() { return std::make_unique<juce::XmlElement>(rootName); }

juce::XmlElement* findEntry(const juce::XmlElement& root, const juce::String& dataID)
{
    const auto wanted = dataID.trim();
    for (auto* entry : root.getChildIterator())
        if (childText(*entry, dataIDName).equalsIgnoreCase(wanted))
            return entry;
    return nullptr;
}

juce::String installedName(const juce::XmlElement& entry)
{
    const auto name = childText(entry, fileChildName);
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
    data::addTextChild(*entry, fileChildName, name);
}

void nameFile(juce::XmlElement& entry, const juce::String& name)
{
    if (const auto* previous = data::firstChildNamed(entry, fileChildName))
        entry.removeChildElement(const_cast<juce::XmlElement*>(previous), true);
    data::addTextChild(entry, fileChildName, name);
}

juce::String makeSafeFileName(const juce::String& text)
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

Loaded load(const juce::File& folder)
{
    Loaded loaded;
    const auto index = folder.getChildFile(fileName);
    if (index.existsAsFile())
    {
        loaded.root = readIndex(index);
        if (loaded.root == nullptr)
            loaded.writable = keepAside(index);
    }
    if (loaded.root == nullptr)
        loaded.root = makeEmpty();
    return loaded;
}

bool write(const juce::File& folder, const juce::XmlElement& root)
{
    const auto text = data::toDocumentText(root);
    return file::FileReplacer::writeInOwnFolder(folder.getChildFile(fileName), text.toRawUTF8(),
                                                text.getNumBytesAsUTF8(),
                                                file::FileReplacer::Existing::replace) == file::WriteError::noError;
}
} // namespace x47390_file::presetIndex

namespace x47390_file
{
PresetIndexLock::PresetIndexLock(const juce::File& folder, const Wait& wait)
    : fd(::open(platform::fileNameBytes(folder.getChildFile(presetIndex::lockFileName)).c_str(),
                O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644))
{
    if (fd < 0)
        return;
    if (wait)
        taken = wait(fd, folder.getChildFile(presetIndex::lockFileName));
    else
        taken = platform::lockExclusively(fd, {}) != platform::LockOutcome::stopped;
}

PresetIndexLock::~PresetIndexLock()
{
    if (fd >= 0)
        ::close(fd);
}
} // namespace x47390_file
