/*
 * Gives tests files and system calls that behave unusually. The test binaries' own fsync reads
 * shared switches: FsyncRecorder notes each flushed path, and FolderFlushFailure makes folder
 * flushes fail with EIO. The seccomp helpers put a filter in front of the calling thread's system
 * calls, so that nameless files, rename flags or renames fail there. Once installed, a filter
 * cannot be taken off again. UnprivilegedFileAccess switches the file-system user and group to
 * "nobody" for its lifetime, FifoRelease opens a fifo's writing end for a reader that would
 * otherwise wait forever, and endedProcessId gives the id of a process that has already ended.
 */
#include "tests/support/UnusualFiles.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <mutex>

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Guards recording and recorded(); the folder-flush switch and its counter are atomics because
// fsync reads them without taking this lock.
std::mutex recordingLock;
bool recording = false;
std::atomic<bool> failingFolderFlushes{false};
std::atomic<int> failedFolderFlushes{0};
std::vector<std::string>& recorded()
{
    static std::vector<std::string> paths;
    return paths;
}

// readlink does not end the text with a null, so the length it returns builds the string; a failed
// lookup gives an empty path.
std::string pathOf(int fd)
{
    char buffer[4096];
    const auto link = "/proc/self/fd/" + std::to_string(fd);
    const auto length = ::readlink(link.c_str(), buffer, sizeof(buffer) - 1);
    return length > 0 ? std::string(buffer, (size_t) length) : std::string();
}
} // namespace

// The test binaries' own fsync, in place of the C library's: it notes the path while a recorder lives.
extern "C" int fsync(int fd)
{
    {
        const std::lock_guard<std::mutex> lock(recordingLock);
        if (recording)
            recorded().push_back(pathOf(fd));
    }
    // Only folders fail, and each refusal is counted; flushes of plain files still reach the
    // system.
    if (struct stat info{}; failingFolderFlushes && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
    {
        ++failedFolderFlushes;
        errno = EIO;
        return -1;
    }
    // Calls the system call directly, since this definition takes the place of the library's fsync
    // and calling fsync here would call itself.
    return (int) ::syscall(SYS_fsync, fd);
}

namespace testsupport
{
bool makeFifo(const juce::File& file) { return ::mkfifo(file.getFullPathName().toRawUTF8(), 0644) == 0; }

FifoRelease::FifoRelease(const juce::File& fifo) : path(fifo.getFullPathName().toStdString())
{
    releaser = std::thread(
        [this]
        {
            std::unique_lock<std::mutex> guard(lock);
            // Returns at once when the destructor ends the wait first; otherwise the release
            // starts only after hangMs.
            if (wake.wait_for(guard, std::chrono::milliseconds(hangMs), [this] { return over; }))
                return;
            // Opening the other end succeeds only while someone waits at this one: only then was the release
            // needed. A busy machine may simply take longer than the wait above.
            while (!wake.wait_for(guard, std::chrono::milliseconds(50), [this] { return over; }))
                if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                {
                    needed = true;
                    ::close(fd);
                }
        });
}

FifoRelease::~FifoRelease()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Set under the lock so the thread's wait predicate cannot miss it; join() then keeps the
        // thread from outliving the members it uses.
        over = true;
    }
    wake.notify_all();
    releaser.join();
}

pid_t endedProcessId()
{
    const pid_t child = ::fork();
    // The child ends at once and is reaped, so the id names no live process, at least until the
    // system reuses it.
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

namespace
{
// Puts the program in front of the calling thread's system calls; it starts with the call's number loaded.
// Calls of another architecture than this one pass. False when the system cannot filter the thread's calls.
bool filterCalls(std::vector<sock_filter> program)
{
#if defined(__x86_64__)
    constexpr unsigned architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // System call numbers differ per architecture, so the architecture is checked first and calls
    // of another one are let through unfiltered.
    program.insert(program.begin(), {
                                        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
                                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
                                        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                                        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                                    });
    const sock_fprog filter{(unsigned short) program.size(), program.data()};
    // no_new_privs lets a thread without privileges install a filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}
} // namespace

bool refuseNamelessFiles()
{
    // The flag word's low half (all of it) of open(path, flags) and openat(folder, path, flags).
    constexpr auto flagsOf = [](int argument) { return (unsigned) (offsetof(seccomp_data, args) + 8 * argument); };
    // O_TMPFILE contains the O_DIRECTORY bit, so only the other bits are tested; a plain
    // O_DIRECTORY open is not refused.
    constexpr unsigned nameless = O_TMPFILE & ~O_DIRECTORY;
    return filterCalls({
#ifdef SYS_open
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flagsOf(1)),
        BPF_JUMP(BPF_JMP | BPF_JA, 3, 0, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flagsOf(2)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, nameless, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

bool refuseRenameFlags()
{
    // renameat2(folder, path, folder, path, flags): the flag word's low half.
    return filterCalls({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, (unsigned) (offsetof(seccomp_data, args) + 8 * 4)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
    });
}

bool trapRenames()
{
    std::vector<sock_filter> program;
    const auto trap = [&program](long call)
    {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned) call, 0, 1));
        // SECCOMP_RET_TRAP raises SIGSYS in the calling thread instead of running the rename.
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    };
#ifdef SYS_rename
    trap(SYS_rename);
#endif
    trap(SYS_renameat);
    trap(SYS_renameat2);
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return filterCalls(std::move(program));
}

UnprivilegedFileAccess::UnprivilegedFileAccess()
{
    // "nobody"; setfsuid answers with the previous value whatever it did.
    constexpr unsigned nobody = 65534;
    previousGroup = (unsigned) ::setfsgid(nobody);
    previousUser = (unsigned) ::setfsuid(nobody);
    // The second call changes nothing and returns the current value, so active is true only when
    // the switch to nobody took effect.
    active = (unsigned) ::setfsuid(nobody) == nobody;
}

UnprivilegedFileAccess::~UnprivilegedFileAccess()
{
    ::setfsuid(previousUser);
    ::setfsgid(previousGroup);
}

FsyncRecorder::FsyncRecorder()
{
    const std::lock_guard<std::mutex> lock(recordingLock);
    // Clears the paths noted before, so paths() holds only the flushes made while this recorder
    // lives.
    recorded().clear();
    recording = true;
}

FsyncRecorder::~FsyncRecorder()
{
    const std::lock_guard<std::mutex> lock(recordingLock);
    recording = false;
}

std::vector<std::string> FsyncRecorder::paths() const
{
    const std::lock_guard<std::mutex> lock(recordingLock);
    return recorded();
}

FolderFlushFailure::FolderFlushFailure()
{
    // The counter is reset before failures are switched on, so failures() counts only this
    // object's refusals.
    failedFolderFlushes = 0;
    failingFolderFlushes = true;
}

FolderFlushFailure::~FolderFlushFailure() { failingFolderFlushes = false; }

int FolderFlushFailure::failures() const { return failedFolderFlushes; }
} // namespace testsupport
