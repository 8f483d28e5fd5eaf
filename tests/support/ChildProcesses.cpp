/*
 * Helpers for forked test children: closing and redirecting descriptors before exec, polling for
 * exit with a deadline, and ending a child with SIGTERM and then SIGKILL.
 */
#include "tests/support/ChildProcesses.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
// Shell-style codes: a signal n gives 128 + n, e.g. SIGKILL (9) gives 137; -1 for any other
// status.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}
} // namespace

void closeInheritedDescriptors(int keep)
{
    const long last = sysconf(_SC_OPEN_MAX);
    // sysconf gives -1 when it reports no limit; descriptors up to 1023 are closed then.
    for (int fd = 3; fd < (last > 0 ? last : 1024); ++fd)
        if (fd != keep)
            close(fd);
}

void redirectOutput(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // If the file cannot be opened, output stays where it was.
    if (fd >= 0)
    {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
}

int waitForChild(pid_t child, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int status = 0;
        // WNOHANG returns 0 while the child runs, so a timeout of 0 checks once; -1 comes back on
        // time-out and also when waitpid fails, e.g. for a child already reaped.
        const pid_t result = waitpid(child, &status, WNOHANG);
        if (result == child)
            return exitCodeOf(status);
        if (result < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void stopChild(pid_t child, bool wholeGroup)
{
    if (child <= 0)
        return;
    // A negative id signals the whole process group the child leads; only the child itself is
    // waited for.
    const pid_t target = wholeGroup ? -child : child;
    kill(target, SIGTERM);
    if (waitForChild(child, 5000) == -1)
    {
        kill(target, SIGKILL);
        waitForChild(child, 5000);
    }
}
} // namespace testsupport
