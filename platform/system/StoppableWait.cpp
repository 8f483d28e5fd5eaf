/*
 * Implements the stoppable waits: waitForEvents polls a descriptor together with the stop
 * descriptor until a steady-clock deadline, and lockExclusively retries a non-blocking flock,
 * sleeping between tries through waitForEvents so that a readable stop descriptor ends the wait.
 */
#include "platform/system/StoppableWait.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/file.h>

namespace platform
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto lockRetryInterval = std::chrono::milliseconds(50);

// now + duration, without the overflow of a duration meant as "never".
Clock::time_point after(Clock::time_point now, std::chrono::milliseconds duration)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    // A duration of milliseconds::max() is at least the time left, so it becomes time_point::max()
    // instead of overflowing.
    return duration >= left ? Clock::time_point::max() : now + duration;
}
} // namespace

WaitOutcome waitForEvents(int fd, short events, Clock::time_point deadline, int stopFd)
{
    pollfd entries[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A negative descriptor's entry is ignored by poll; the clamp keeps the timeout within
        // int, and a deadline already passed polls without waiting.
        const int result = ::poll(entries, 2, (int) std::clamp<long long>(left, 0, 1 << 30));
        if (result < 0 && errno == EINTR)
            continue;
        // Checked first, so a stop wins when both descriptors are ready together.
        if (result > 0 && entries[1].revents != 0)
            return WaitOutcome::stopped;
        if (result > 0 && entries[0].revents != 0)
            return WaitOutcome::ready;
        // A poll that timed out while time was left loops; the next pass polls with 0 and ends
        // here.
        if (result < 0 || left <= 0)
            return WaitOutcome::timedOut;
    }
}

LockOutcome lockExclusively(int fd, const LockWait& wait)
{
    const auto start = Clock::now();
    const auto notice = after(start, wait.noticeAfter);
    const auto deadline = after(start, wait.giveUpAfter);
    bool noticed = false;
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockOutcome::locked;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return LockOutcome::unsupported;
        const auto now = Clock::now();
        if (now >= deadline)
            return LockOutcome::gaveUp;
        if (!noticed && now >= notice)
        {
            noticed = true;
            if (wait.onLongWait)
                wait.onLongWait();
        }
        // Wakes at the earliest of the deadline, the notice (until it has run) and the retry
        // interval.
        const auto next = std::min({deadline, noticed ? deadline : notice, after(now, lockRetryInterval)});
        // A signal that came before the wait ends it as well.
        if (waitForEvents(-1, 0, next, wait.stopFd) == WaitOutcome::stopped)
            return LockOutcome::stopped;
    }
}
} // namespace platform
