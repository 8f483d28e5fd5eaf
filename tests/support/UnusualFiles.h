#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// What a user's disk may hold besides plain files, and ways to look at what the program does with them.
namespace testsupport
{
// Makes a FIFO (named pipe) of that name; false when it cannot.
bool makeFifo(const juce::File& file);

// Lets go of a thread that waits for ever in the open of a FIFO: when it has not gone within the wait for a
// hang, the FIFO's other end is opened (and closed) until it goes; wasNeeded tells whether someone was waiting.
class FifoRelease
{
public:
    explicit FifoRelease(const juce::File& fifo);
    ~FifoRelease();
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

    bool wasNeeded() const { return needed; }

private:
    std::string path;
    std::mutex lock;
    std::condition_variable wake;
    bool over = false;
    std::atomic<bool> needed{false};
    std::thread releaser;
};

// The id of a process that has ended (started and waited for here).
pid_t endedProcessId();

// While it lives, this thread opens files as an ordinary user ("nobody"): tests run as root, and root
// reads every file whatever its permissions. Only the calling thread is affected.
class UnprivilegedFileAccess
{
public:
    UnprivilegedFileAccess();
    ~UnprivilegedFileAccess();
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

    // True when this thread now opens files as that user.
    bool isActive() const { return active; }

private:
    unsigned previousUser = 0, previousGroup = 0;
    bool active = false;
};

// Makes the calling thread meet a file system without nameless files: from now on its opens with O_TMPFILE
// fail with EOPNOTSUPP. It cannot be undone: call it on a thread or in a child process of its own. False when
// the system cannot filter the thread's calls.
bool refuseNamelessFiles();

// Makes the calling thread meet a file system whose renames take no flags (RENAME_NOREPLACE among them): from now
// on its renameat2 with flags fails with EINVAL. It cannot be undone, as refuseNamelessFiles.
bool refuseRenameFlags();

// Makes the calling thread stop at its renames: from now on each raises SIGSYS before anything is renamed.
// It cannot be undone: call it in a child process of its own. False when the system cannot filter the
// thread's calls.
bool trapRenames();

// Records the paths that fsync flushes while it lives (the flushes themselves still happen).
class FsyncRecorder
{
public:
    FsyncRecorder();
    ~FsyncRecorder();
    FsyncRecorder(const FsyncRecorder&) = delete;
    FsyncRecorder& operator=(const FsyncRecorder&) = delete;

    std::vector<std::string> paths() const;
};

// While it lives, fsync of a folder fails with EIO and flushes nothing, as a failing disk makes it.
class FolderFlushFailure
{
public:
    FolderFlushFailure();
    ~FolderFlushFailure();
    FolderFlushFailure(const FolderFlushFailure&) = delete;
    FolderFlushFailure& operator=(const FolderFlushFailure&) = delete;

    // How many flushes of a folder failed so far.
    int failures() const;
};
} // namespace testsupport
