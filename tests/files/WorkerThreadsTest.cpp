#include "files/WorkerThreads.h"
#include "platform/system/UsableCores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sched.h>

TEST(WorkerThreads, CountGrowsWithTheWorkUpToTheLimitAndTheCores)
{
    const int cores = platform::usableCoreCount();
    struct Case
    {
        size_t work, each;
        int maximum, expected;
    };
    for (const auto& c : {Case{0, 100, 4, 1}, Case{99, 100, 4, 1}, Case{200, 100, 4, std::min(2, cores)},
                          Case{100000, 100, 4, std::min(4, cores)}, Case{100000, 100, 1, 1}, Case{5, 0, 3, std::min(3, cores)}})
        EXPECT_EQ(workerThreads::countFor(c.work, c.each, c.maximum), c.expected) << c.work << " / " << c.each;
}

namespace
{
// How many threads run a task meant for two: two, unless this thread still counts as inside a task.
size_t threadsSharingTwoWays()
{
    std::mutex lock;
    std::set<std::thread::id> threads;
    workerThreads::run(2,
                       [&](int)
                       {
                           const std::scoped_lock guard(lock);
                           threads.insert(std::this_thread::get_id());
                       });
    return threads.size();
}
} // namespace

// Under "taskset -c N" the process may use one core, whatever the machine has: one thread does the work.
TEST(WorkerThreads, CountStaysWithinTheCoresTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_LE(workerThreads::countFor(100000, 100, 64), CPU_COUNT(&all));

    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(workerThreads::countFor(100000, 100, 4), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
}

TEST(WorkerThreads, EveryThreadRunsTheTaskOnceUnderItsOwnNumberAndNestedWorkStaysOnItsThread)
{
    std::mutex lock;
    std::set<std::thread::id> outer;
    std::set<int> numbers;
    std::atomic<int> runs{0}, nestedRuns{0}, nestedOnOtherThreads{0}, nestedNotZero{0}, callerNotZero{0};
    const auto caller = std::this_thread::get_id();
    workerThreads::run(3,
                       [&](int worker)
                       {
                           ++runs;
                           const auto self = std::this_thread::get_id();
                           if (self == caller && worker != 0)
                               ++callerNotZero;
                           {
                               const std::scoped_lock guard(lock);
                               outer.insert(self);
                               numbers.insert(worker);
                           }
                           workerThreads::run(4,
                                              [&](int nested)
                                              {
                                                  ++nestedRuns;
                                                  if (std::this_thread::get_id() != self)
                                                      ++nestedOnOtherThreads;
                                                  if (nested != 0)
                                                      ++nestedNotZero;
                                              });
                       });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(outer.size(), 3u);
    EXPECT_TRUE(outer.count(caller) == 1) << "the calling thread works too";
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(callerNotZero, 0);
    EXPECT_EQ(nestedRuns, 3);
    EXPECT_EQ(nestedOnOtherThreads, 0);
    EXPECT_EQ(nestedNotZero, 0);

    // Afterwards the calling thread may share work again.
    EXPECT_EQ(threadsSharingTwoWays(), 2u);
}

// What a task throws, on any thread, comes back to the caller once every thread has ended, and the threads
// may share work again afterwards.
TEST(WorkerThreads, AnExceptionOfAnyThreadComesBackToTheCaller)
{
    for (const int thrower : {0, 1, 2})
    {
        SCOPED_TRACE(thrower);
        std::atomic<int> ended{0};
        try
        {
            workerThreads::run(3,
                               [&](int worker)
                               {
                                   if (worker == thrower)
                                       throw std::runtime_error("from " + std::to_string(worker));
                                   ++ended;
                               });
            ADD_FAILURE() << "nothing was thrown";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), "from " + std::to_string(thrower));
        }
        EXPECT_EQ(ended, 2);
        EXPECT_EQ(threadsSharingTwoWays(), 2u);
    }
}
