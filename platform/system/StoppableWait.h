#pragma once

#include <chrono>
#include <functional>

// Waits that a program must be able to end at once, also before its event loop runs: each watches a stop
// descriptor as well, which a signal handler makes readable (-1: none).
namespace platform
{
enum class WaitOutcome
{
    ready,
    timedOut,
    stopped
};

// Waits for the events on fd (none when fd is negative) until the deadline, or until stopFd is readable.
WaitOutcome waitForEvents(int fd, short events, std::chrono::steady_clock::time_point deadline, int stopFd);

// How a wait for a lock that another process holds goes.
struct LockWait
{
    int stopFd = -1;
    // When the lock has not come by then, onLongWait runs once, so the user learns what the wait is for.
    std::chrono::milliseconds noticeAfter{1000};
    std::function<void()> onLongWait;
    // The wait ends without the lock then.
    std::chrono::milliseconds giveUpAfter{std::chrono::milliseconds::max()};
};

enum class LockOutcome
{
    locked,
    unsupported, // the file system takes no lock on fd: nothing can be waited for
    stopped,
    gaveUp
};

// Takes an exclusive flock on fd. While another open file holds it, tries again every few milliseconds (a lock
// held on another computer sharing a network folder tells no one when it goes) until the lock comes, stopFd
// is readable or the time runs out. A free lock is taken whatever stopFd says.
LockOutcome lockExclusively(int fd, const LockWait& wait);
} // namespace platform
