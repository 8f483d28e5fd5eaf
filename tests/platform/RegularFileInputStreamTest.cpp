#include "platform/system/RegularFileInputStream.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusualFiles.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RegularFileInputStream;

namespace
{
// Whether the file was opened before its attributes changed next: the kernel reports both, in order.
class OpenWatch
{
public:
    explicit OpenWatch(const juce::File& file) : path(file.getFullPathName().toStdString())
    {
        fd = inotify_init1(IN_CLOEXEC);
        watch = fd >= 0 ? inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_ATTRIB) : -1;
    }
    ~OpenWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool isWatching() const { return watch >= 0; }

    // Changes the file's attributes, then reads the reports up to that change.
    bool wasOpened()
    {
        struct stat info
        {
        };
        ::stat(path.c_str(), &info);
        ::chmod(path.c_str(), info.st_mode & 07777);
        bool opened = false;
        for (;;)
        {
            alignas(inotify_event) char buffer[4096];
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, testsupport::hangMs) <= 0)
                return true; // the change was never reported: count it against the stream
            const auto got = ::read(fd, buffer, sizeof(buffer));
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0)
                    opened = true;
                if ((event->mask & IN_ATTRIB) != 0)
                    return opened;
                at += (ssize_t) (sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    std::string path;
    int fd = -1;
    int watch = -1;
};
} // namespace

// A name that is not a regular file is refused without being opened: opening a FIFO lets a writer that
// waits for its reader go on, and a device may act when it is opened.
TEST(RegularFileInputStream, ANameThatIsNoRegularFileIsNeverOpened)
{
    testsupport::TemporaryFolder folder;
    const auto fifo = folder.file("pipe");
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    const auto subfolder = folder.file("folder");
    ASSERT_TRUE(subfolder.createDirectory());
    const auto regular = folder.file("file");
    ASSERT_TRUE(regular.replaceWithText("bytes"));

    struct Case
    {
        const char* label;
        juce::File file;
        RegularFileInputStream::Status status;
    };
    const Case cases[] = {
        {"FIFO", fifo, RegularFileInputStream::Status::refused},
        {"folder", subfolder, RegularFileInputStream::Status::refused},
        {"regular file", regular, RegularFileInputStream::Status::open},
    };
    for (const auto& c : cases)
    {
        OpenWatch watch(c.file);
        ASSERT_TRUE(watch.isWatching()) << c.label;
        const testsupport::FifoRelease release(fifo);
        {
            RegularFileInputStream in(c.file);
            EXPECT_EQ(in.getStatus(), c.status) << c.label;
        }
        EXPECT_EQ(watch.wasOpened(), c.status == RegularFileInputStream::Status::open) << c.label;
    }
}
