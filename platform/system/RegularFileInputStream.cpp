#include "platform/system/RegularFileInputStream.h"

#include "platform/system/FileNameBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
RegularFileInputStream::RegularFileInputStream(const juce::File& file)
{
    // Opening is itself an act on some files (a FIFO's writer goes on, a device starts): only a path that
    // names a regular file is opened at all.
    const auto path = fileNameBytes(file);
    struct stat named
    {
    };
    if (::stat(path.c_str(), &named) != 0)
    {
        status = errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::refused;
        return;
    }
    if (!S_ISREG(named.st_mode))
    {
        status = Status::refused;
        return;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        status = errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::refused;
        return;
    }
    // The name may have been given to another file meanwhile: only the file that was looked at is read.
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev
        || opened.st_ino != named.st_ino)
    {
        ::close(fd);
        fd = -1;
        status = Status::refused;
        return;
    }
    status = Status::open;
    size = (juce::int64) opened.st_size;
}

RegularFileInputStream::~RegularFileInputStream()
{
    if (fd >= 0)
        ::close(fd);
}

int RegularFileInputStream::read(void* destination, int bytes)
{
    if (fd < 0 || bytes <= 0)
        return 0;
    auto* out = static_cast<char*>(destination);
    int total = 0;
    while (total < bytes)
    {
        const auto got = ::pread(fd, out + total, (size_t) (bytes - total), (off_t) position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += (int) got;
        position += got;
    }
    return total;
}

bool RegularFileInputStream::setPosition(juce::int64 newPosition)
{
    if (fd < 0 || newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

bool isReadableRegularFile(const juce::File& file) { return RegularFileInputStream(file).openedOk(); }
} // namespace platform
