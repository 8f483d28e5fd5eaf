/*
 * Tests workerThreads::countFor, which picks a thread count from an amount of work, a maximum and
 * the cores the process may use. It also tests workerThreads::run, which runs one task on that
 * many threads with the calling thread among them, and passes a task's exception back to the
 * caller once every thread has ended. The affinity test narrows the process's CPU mask and
 * restores it before it returns.
 */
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
        size_t work;
        int maximum, expected;
    };
    // No work or one unit gives one thread, two units give at most two, a maximum of 1 caps the
    // count, and a maximum of 0 still gives one.
    for (const auto& c : {Case{0, 4, 1}, Case{1, 4, 1}, Case{2, 4, std::min(2, cores)},
                          Case{100000, 4, std::min(4, cores)}, Case{100000, 1, 1}, Case{5, 0, 1}})
        EXPECT_EQ(workerThreads::countFor(c.work, c.maximum), c.expected) << c.work << " / " << c.maximum;
}

// Under "taskset -c N" the process may use one core, whatever the machine has: one thread does the work.
TEST(WorkerThreads, CountStaysWithinTheCoresTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_LE(workerThreads::countFor(100000, 64), CPU_COUNT(&all));

    int first = 0;
    // Finds the lowest-numbered CPU in the mask, the single core the process is then limited to.
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(workerThreads::countFor(100000, 4), 1);
    // Restores the full mask, so later tests in the same process see every allowed core again.
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
}

TEST(WorkerThreads, EveryThreadRunsTheTaskOnceTheCallingThreadAmongThem)
{
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> runs{0};
    // Three distinct thread ids prove three threads ran. The mutex guards the set, which the
    // threads fill concurrently.
    workerThreads::run(3,
                       [&]
                       {
                           ++runs;
                           const std::scoped_lock guard(lock);
                           threads.insert(std::this_thread::get_id());
                       });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u) << "the calling thread works too";
}

// What a task throws, on the calling thread or another, comes back to the caller once every thread has
// ended; when several throw, the calling thread's own.
TEST(WorkerThreads, AnExceptionOfAnyThreadComesBackToTheCaller)
{
    const auto caller = std::this_thread::get_id();
    enum class Thrower
    {
        caller,
        oneHelper,
        everyThread
    };
    for (const auto thrower : {Thrower::caller, Thrower::oneHelper, Thrower::everyThread})
    {
        SCOPED_TRACE((int) thrower);
        std::atomic<int> ended{0}, helpers{0};
        try
        {
            workerThreads::run(3,
                               [&]
                               {
                                   const bool onCaller = std::this_thread::get_id() == caller;
                                   // The atomic post-increment lets exactly one helper see 0, so
                                   // in the oneHelper case only that helper throws.
                                   const bool firstHelper = !onCaller && helpers++ == 0;
                                   if (thrower == Thrower::everyThread || (thrower == Thrower::caller && onCaller)
                                       || (thrower == Thrower::oneHelper && firstHelper))
                                       throw std::runtime_error(onCaller ? "caller" : "helper");
                                   ++ended;
                               });
            ADD_FAILURE() << "nothing was thrown";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), thrower == Thrower::oneHelper ? "helper" : "caller");
        }
        // Counts tasks that finished without throwing: two helpers in the caller case, the caller
        // and the other helper in the oneHelper case, and none in the everyThread case. The counts
        // also show run waited for every thread before rethrowing.
        EXPECT_EQ(ended, thrower == Thrower::everyThread ? 0 : 2);
    }
}
