#include "files/FileReplacer.h"
#include "files/FileWriter.h"

#include "platform/system/FileNameBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file
{
namespace
{
// As the system's own limit on links followed in one path.
constexpr int maximumLinksFollowed = 40;

// ".<target name>" + marker + random hex digits + suffix; the marker says whose file it is.
constexpr std::string_view temporaryMarker = ".sonavire-librarian-";
constexpr size_t randomDigits = 16;
constexpr std::string_view temporarySuffix = ".tmp";
constexpr size_t temporaryTailLength = temporaryMarker.size() + randomDigits + temporarySuffix.size();
// A long target name is cut so that the temporary name stays within the system's limit of 255 bytes.
constexpr size_t longestTargetPart = 255 - 1 - temporaryTailLength;

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= (size_t) written;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file at the end of a chain of symbolic links (which need not exist yet); false when the chain is
// too long or a link cannot be read.
bool followLinks(std::string& path)
{
    for (int hop = 0; hop <= maximumLinksFollowed; ++hop)
    {
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        char buffer[4096];
        const auto length = ::readlink(path.c_str(), buffer, sizeof(buffer));
        if (length <= 0 || (size_t) length >= sizeof(buffer))
            return false;
        const std::string linked(buffer, (size_t) length);
        path = linked.front() == '/' ? linked : folderOf(path) + "/" + linked;
    }
    return false;
}

std::string targetPart(const std::string& targetName)
{
    return targetName.substr(0, longestTargetPart);
}

std::string temporaryName(const std::string& targetName, juce::Random& random)
{
    auto digits = juce::String::toHexString(random.nextInt64()).toStdString();
    digits.insert(0, randomDigits - digits.size(), '0');
    return "." + targetPart(targetName) + std::string(temporaryMarker) + digits + std::string(temporarySuffix);
}

// Whether the name is one of our temporary files: of the given target (its name, cut as above), or of
// any target when none is given.
bool isTemporaryName(std::string_view name, const std::string* targetName)
{
    if (name.size() < 2 + temporaryTailLength || name.front() != '.')
        return false;
    const auto tail = name.substr(name.size() - temporaryTailLength);
    if (tail.substr(0, temporaryMarker.size()) != temporaryMarker ||
        tail.substr(temporaryMarker.size(), randomDigits).find_first_not_of("0123456789abcdef") != tail.npos ||
        tail.substr(temporaryMarker.size() + randomDigits) != temporarySuffix)
        return false;
    return targetName == nullptr || name.substr(1, name.size() - 1 - temporaryTailLength) == targetPart(*targetName);
}

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in the folder still refers to the open file.
bool nameRefersTo(int folder, const std::string& name, int fd)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           isSameFile(opened, named);
}

void lockForWriting(int fd)
{
    // A file system without locks leaves the file unlocked: no sweep can lock it either, so none removes it.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
}

// Removes the temporary file when its save has ended: only a regular file, and only while its lock is
// free (its writer holds it until the rename) and the name still refers to the file locked.
void removeIfEnded(int folder, const std::string& name)
{
    struct stat named
    {
    };
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameRefersTo(folder, name, fd))
        ::unlinkat(folder, name.c_str(), 0);
    ::close(fd);
}

// Removes what ended saves left in the folder: of that target only, or of every target when none is given.
void removeEndedSaves(int folder, const std::string* targetName)
{
    const int listingFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return;
    DIR* listing = ::fdopendir(listingFd);
    if (listing == nullptr)
    {
        ::close(listingFd);
        return;
    }
    while (const auto* entry = ::readdir(listing))
    {
        const std::string name(entry->d_name);
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && isTemporaryName(name, targetName))
            removeIfEnded(folder, name);
    }
    ::closedir(listing);
}

// A new temporary file of that name beside the target, locked; -1 when the folder takes none.
int createNamedTemporary(int folder, const std::string& targetName, std::string& name)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = temporaryName(targetName, random);
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        lockForWriting(fd);
        // Another save's sweep may have taken the file for an ended save's in the instant before the lock.
        if (nameRefersTo(folder, name, fd))
            return fd;
        ::close(fd);
    }
    return -1;
}

// Gives the nameless file a temporary name; false when the folder takes no new name.
bool nameTemporary(int fd, int folder, const std::string& targetName, std::string& name)
{
    // Through /proc no privilege is needed; without /proc, an empty path needs one.
    const auto ownPath = "/proc/self/fd/" + std::to_string(fd);
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = temporaryName(targetName, random);
        if (::linkat(AT_FDCWD, ownPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Whether the open failed only because the file system (or the system) makes no nameless files.
bool makesNoNamelessFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

enum class Outcome
{
    written,
    notMade,
    notWritten,
    tryNamed
};

// Writes the bytes into a new temporary file beside the target, locked and flushed; on success the file
// is open as fd under the name given. Nothing remains on failure.
Outcome writeTemporary(int folder, const std::string& targetName, bool nameless, const struct stat* existing,
                       const void* data, size_t size, int& fd, std::string& name)
{
    if (nameless)
    {
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0)
            return makesNoNamelessFiles(errno) ? Outcome::tryNamed : Outcome::notMade;
        lockForWriting(fd);
    }
    else
    {
        fd = createNamedTemporary(folder, targetName, name);
        if (fd < 0)
            return Outcome::notMade;
    }

    // A replaced file keeps its permissions.
    if (existing != nullptr)
        ::fchmod(fd, existing->st_mode & 07777);

    if (!writeAll(fd, static_cast<const char*>(data), size) || ::fsync(fd) != 0)
    {
        if (!nameless)
            ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
        return Outcome::notWritten;
    }
    if (nameless && !nameTemporary(fd, folder, targetName, name))
    {
        ::close(fd);
        return Outcome::tryNamed;
    }
    return Outcome::written;
}

// The rename is in the folder's entry: flushed, a power cut cannot take the saved file back. The save is
// done before: a folder that cannot be opened for reading or flushed leaves the entry to the system's own
// writing, and fails nothing (a failure would have the caller undo a save that happened).
void flushFolder(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

int openFolder(const std::string& path)
{
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Renames the temporary file onto a name that nothing has; fails with EEXIST when something has it.
int renameWithoutReplacing(int folder, const std::string& from, const std::string& to)
{
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // A file system that cannot refuse to replace in a rename does it as a link, which can.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return -1;
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
}

// Writes the bytes into a temporary file in the folder and renames it onto the target's name there; existing
// is what the name refers to now (its permissions go to the new file), null when nothing or no regular file.
int saveInFolder(int folder, const std::string& targetName, bool targetExists, const struct stat* existing,
                 const void* data, size_t size, FileReplacer::Existing whatHasTheName)
{
    const int notMade = targetExists ? WriteError::deleteFile : WriteError::openFile;
    removeEndedSaves(folder, &targetName);

    int fd = -1;
    std::string temporary;
    auto outcome = writeTemporary(folder, targetName, true, existing, data, size, fd, temporary);
    if (outcome == Outcome::tryNamed)
        outcome = writeTemporary(folder, targetName, false, existing, data, size, fd, temporary);
    if (outcome != Outcome::written)
        return outcome == Outcome::notWritten ? WriteError::writeData : notMade;

    int result = WriteError::noError;
    // The lock is held until the file has the target's name: until then no sweep can take it.
    const bool keep = whatHasTheName == FileReplacer::Existing::keep;
    if ((keep ? renameWithoutReplacing(folder, temporary, targetName)
              : ::renameat(folder, temporary.c_str(), folder, targetName.c_str())) != 0)
    {
        // The temporary name is cut to fit; a target name too long for the folder is no file it can take.
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        result = keep && error == EEXIST ? FileReplacer::nameTaken
                 : error == ENAMETOOLONG ? WriteError::openFile
                 : targetExists          ? WriteError::deleteFile
                                         : WriteError::writeData;
    }
    ::close(fd);
    if (result == WriteError::noError)
        flushFolder(folder);
    return result;
}
} // namespace

void FileReplacer::removeStaleTemporaries(const juce::File& folder)
{
    const int fd = openFolder(platform::fileNameBytes(folder));
    if (fd < 0)
        return;
    removeEndedSaves(fd, nullptr);
    ::close(fd);
}

int FileReplacer::replaceWithData(const juce::File& requestedTarget, const void* data, size_t size)
{
    // Saving through symbolic links replaces the file they lead to and keeps the links.
    auto target = platform::fileNameBytes(requestedTarget);
    if (!followLinks(target))
        return WriteError::openFile;

    struct stat existing
    {
    };
    const bool targetExists = ::stat(target.c_str(), &existing) == 0;
    // Only a regular file is replaced: a folder, a FIFO, a socket or a device of that name stays what it is
    // (renamed over, a device node would have become a plain file).
    if (targetExists && !S_ISREG(existing.st_mode))
        return WriteError::openFile;

    // A folder that takes no new file cannot take the replacement of an existing one either: that is the
    // existing file that cannot be replaced, not a file that cannot be made.
    const int folder = openFolder(folderOf(target));
    if (folder < 0)
        return targetExists ? WriteError::deleteFile : WriteError::openFile;
    const int result = saveInFolder(folder, nameOf(target), targetExists, targetExists ? &existing : nullptr, data,
                                    size, Existing::replace);
    ::close(folder);
    return result;
}

int FileReplacer::writeInOwnFolder(const juce::File& requestedTarget, const void* data, size_t size,
                                   Existing existing)
{
    const auto target = platform::fileNameBytes(requestedTarget);
    const int folder = openFolder(folderOf(target));
    if (folder < 0)
        return WriteError::openFile;
    const auto targetName = nameOf(target);
    int result = WriteError::openFile;
    struct stat named
    {
    };
    // A name to keep is found taken by the rename alone: it may be taken at any instant before.
    if (existing == Existing::keep)
        result = saveInFolder(folder, targetName, false, nullptr, data, size, existing);
    else if (::fstatat(folder, targetName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        result = saveInFolder(folder, targetName, false, nullptr, data, size, existing);
    // A folder, a FIFO, a socket or a device stays what it is; a link goes, never what it leads to.
    else if (S_ISREG(named.st_mode) || S_ISLNK(named.st_mode))
        result = saveInFolder(folder, targetName, true, S_ISREG(named.st_mode) ? &named : nullptr, data, size,
                              existing);
    ::close(folder);
    return result;
}
} // namespace file
