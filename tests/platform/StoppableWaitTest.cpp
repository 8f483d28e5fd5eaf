#include "platform/system/StoppableWait.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::LockOutcome;

// A lock that another program holds is waited for until it comes, a signal ends the wait or the time runs out;
// the waiter is told once when the wait has lasted long enough to tell the user about.
TEST(LockExclusively, WaitsForAHeldLockUntilItComesASignalOrTheBound)
{
    enum class OnNotice
    {
        nothing,
        holderLeaves,
        signalComes
    };
    struct Case
    {
        const char* label;
        bool held;
        bool signalledBefore;
        std::chrono::milliseconds noticeAfter, giveUpAfter;
        OnNotice onNotice;
        LockOutcome expected;
        int notices;
    };
    const auto never = std::chrono::milliseconds(testsupport::hangMs);
    const Case cases[] = {
        {"a free lock is taken at once, even after a signal", false, true, 0ms, never, OnNotice::nothing,
         LockOutcome::locked, 0},
        {"the holder leaves after the notice", true, false, 100ms, never, OnNotice::holderLeaves,
         LockOutcome::locked, 1},
        {"the holder stays past the bound", true, false, 100ms, 400ms, OnNotice::nothing, LockOutcome::gaveUp, 1},
        {"a bound before the notice", true, false, never, 200ms, OnNotice::nothing, LockOutcome::gaveUp, 0},
        {"a signal before the wait", true, true, 100ms, never, OnNotice::nothing, LockOutcome::stopped, 0},
        {"a signal during the wait", true, false, 100ms, never, OnNotice::signalComes, LockOutcome::stopped, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        testsupport::TemporaryFolder folder;
        const auto path = folder.file("lock").getFullPathName().toStdString();
        // flock's locks belong to an open file: two opens in one process exclude each other as two programs do.
        int holder = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const int waiter = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_GE(waiter, 0);
        if (c.held)
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        if (c.signalledBefore)
            ASSERT_EQ(::write(stop[1], "x", 1), 1);

        int notices = 0;
        auto noticedAt = Clock::time_point::max();
        platform::LockWait wait;
        wait.stopFd = stop[0];
        wait.noticeAfter = c.noticeAfter;
        wait.giveUpAfter = c.giveUpAfter;
        wait.onLongWait = [&]
        {
            ++notices;
            noticedAt = Clock::now();
            if (c.onNotice == OnNotice::holderLeaves)
            {
                ::close(holder);
                holder = -1;
            }
            else if (c.onNotice == OnNotice::signalComes)
            {
                EXPECT_EQ(::write(stop[1], "x", 1), 1);
            }
        };
        const auto start = Clock::now();
        EXPECT_EQ(platform::lockExclusively(waiter, wait), c.expected);
        const auto elapsed = Clock::now() - start;
        EXPECT_EQ(notices, c.notices);
        if (notices > 0)
            EXPECT_GE(noticedAt - start, c.noticeAfter);
        if (c.expected == LockOutcome::gaveUp)
            EXPECT_GE(elapsed, c.giveUpAfter);
        // Once the holder has gone, the lock is the waiter's exactly when the wait says so.
        if (holder >= 0)
            ::close(holder);
        const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB) == 0, c.expected != LockOutcome::locked);
        for (const int fd : {other, waiter, stop[0], stop[1]})
            if (fd >= 0)
                ::close(fd);
    }
}
