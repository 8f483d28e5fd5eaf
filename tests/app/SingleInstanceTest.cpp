// One program per preferences folder: a later start on the same folder reaches the running program whatever
// its runtime folder, programs of separate folders run side by side, and a start that cannot reach the running
// program ends its wait when its time is up or a signal asks it to.
#include "app/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using x47390_application::SingleInstance;
using Role = SingleInstance::Role;

namespace
{
// The runtime folders a start may be given.
enum class Runtime
{
    own,          // this user's, writable
    none,         // XDG_RUNTIME_DIR not set
    another,      // this user's too, but not the first start's
    notThisUsers, // kept from another user (su without -)
    tooLong       // a socket's path in it does not fit a socket address
};

const char* nameOf(Runtime runtime)
{
    switch (runtime)
    {
    case Runtime::own:
        return "own runtime folder";
    case Runtime::none:
        return "no runtime folder";
    case Runtime::another:
        return "another runtime folder";
    case Runtime::notThisUsers:
        return "another user's runtime folder";
    case Runtime::tooLong:
        return "too long a runtime folder";
    }
    return "";
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    juce::File preferences(const char* name = "preferences") const
    {
        const auto folder = files.file(name);
        folder.createDirectory();
        return folder;
    }

    juce::File runtime(Runtime kind) const
    {
        juce::File folder;
        switch (kind)
        {
        case Runtime::own:
            folder = files.file("run");
            break;
        case Runtime::none:
            return {};
        case Runtime::another:
            folder = files.file("run-2");
            break;
        case Runtime::notThisUsers:
            folder = files.file("run-other");
            break;
        case Runtime::tooLong:
            folder = files.file("run-long").getChildFile(juce::String::repeatedString("x", 120));
            break;
        }
        folder.createDirectory();
        ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
        if (kind == Runtime::notThisUsers)
        {
            // Root writes anywhere: the folder belongs to nobody then. Anyone else cannot write it.
            [[maybe_unused]] const int changed = ::chown(folder.getFullPathName().toRawUTF8(), 65534, 65534);
            ::chmod(folder.getFullPathName().toRawUTF8(), 0500);
        }
        return folder;
    }

    // Hands the line over from another thread while this one runs the message loop, as the running program
    // does; the role the later start took.
    static Role startLater(SingleInstance& later, const juce::String& line, int stopFd = -1,
                           int timeoutMs = testsupport::hangMs)
    {
        auto role = std::async(std::launch::async, [&] { return later.acquireOrHandOver(line, stopFd, timeoutMs); });
        EXPECT_TRUE(testsupport::runMessageLoopUntil(
            [&] { return role.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return role.get();
    }

    testsupport::TemporaryFolder files;
};
} // namespace

TEST_F(SingleInstanceTest, ALaterStartReachesTheRunningProgramWhateverEitherRuntimeFolder)
{
    for (const auto first : {Runtime::own, Runtime::none, Runtime::notThisUsers, Runtime::tooLong})
    {
        for (const auto later : {Runtime::own, Runtime::none, Runtime::another})
        {
            SCOPED_TRACE(juce::String("first: ") + nameOf(first) + ", later: " + nameOf(later));
            SingleInstance running(preferences(), runtime(first));
            ASSERT_EQ(running.acquireOrHandOver("first"), Role::first);
            juce::StringArray received;
            running.startListening([&](const juce::String& line) { received.add(line); });
            // The socket lies in the runtime folder when it can take it, else beside the lock.
            const auto socketFolder = first == Runtime::own ? runtime(first) : preferences();
            EXPECT_EQ(running.getSocketFile().getParentDirectory(), socketFolder);
            EXPECT_EQ(running.getLockFile().getParentDirectory(), preferences());

            for (const char* line : {"/a/One.snvrlib", "/b/Two.snvrprog"})
            {
                SingleInstance start(preferences(), runtime(later));
                EXPECT_EQ(startLater(start, line), Role::handedOver);
            }
            EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return received.size() == 2; }));
            EXPECT_EQ(received, (juce::StringArray{"/a/One.snvrlib", "/b/Two.snvrprog"}));
        }
    }
}

TEST_F(SingleInstanceTest, ProgramsOfSeparatePreferencesRunSideBySideInOneRuntimeFolder)
{
    SingleInstance one(preferences("one"), runtime(Runtime::own));
    SingleInstance two(preferences("two"), runtime(Runtime::own));
    EXPECT_EQ(one.acquireOrHandOver("one", -1, 0), Role::first);
    EXPECT_EQ(two.acquireOrHandOver("two", -1, 0), Role::first);
    EXPECT_NE(one.getSocketFile(), two.getSocketFile());
}

// A preferences folder that cannot be made (its parent is a file) holds no lock: the start says so and goes on
// at once rather than waiting for a program that cannot be there.
TEST_F(SingleInstanceTest, AStartWhoseLockCannotBeMadeGoesOnAtOnce)
{
    ASSERT_TRUE(files.file("file").replaceWithText("not a folder"));
    SingleInstance start(files.file("file").getChildFile("preferences"), runtime(Runtime::own));
    EXPECT_EQ(start.acquireOrHandOver("/a/One.snvrlib", -1, testsupport::hangMs), Role::first);
    EXPECT_EQ(start.getSocketFile(), juce::File());
}

// A program that ended without tidying up (killed, crashed) leaves its lock file naming its socket, and the
// socket file; the next first start takes over, and a later start with another runtime folder reaches it.
TEST_F(SingleInstanceTest, TheNextFirstStartTakesOverWhatAnEndedProgramLeft)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        SingleInstance ended(preferences(), runtime(Runtime::own));
        _exit(ended.acquireOrHandOver("ended", -1, 0) == Role::first && ended.getSocketFile().exists() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    SingleInstance next(preferences(), runtime(Runtime::none));
    ASSERT_EQ(next.acquireOrHandOver("next", -1, 0), Role::first);
    juce::StringArray received;
    next.startListening([&](const juce::String& line) { received.add(line); });
    SingleInstance later(preferences(), runtime(Runtime::own));
    EXPECT_EQ(startLater(later, "/a/One.snvrlib"), Role::handedOver);
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return received.size() == 1; }));
}

// The running program takes no command line (it is stopped, or hangs): the later start gives up when its time
// is up, and at once when a signal asks it to end, whether it came before or during the wait.
TEST_F(SingleInstanceTest, AStartWaitingForAProgramThatDoesNotAnswerEndsOnTimeOrOnASignal)
{
    SingleInstance running(preferences(), runtime(Runtime::own));
    ASSERT_EQ(running.acquireOrHandOver("first"), Role::first); // never listens

    {
        SingleInstance later(preferences(), runtime(Runtime::none));
        EXPECT_EQ(later.acquireOrHandOver("/a/One.snvrlib", -1, 300), Role::failed);
    }
    for (const bool signalledBefore : {true, false})
    {
        SCOPED_TRACE(signalledBefore ? "signal before the wait" : "signal during the wait");
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        if (signalledBefore)
            ASSERT_EQ(::write(stop[1], "x", 1), 1);
        SingleInstance later(preferences(), runtime(Runtime::another));
        std::atomic<pid_t> waiter{0};
        auto role = std::async(std::launch::async,
                               [&]
                               {
                                   waiter = ::gettid();
                                   return later.acquireOrHandOver("/a/One.snvrlib", stop[0], testsupport::hangMs);
                               });
        if (!signalledBefore)
        {
            // The signal comes once the start waits.
            ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return waiter != 0; }));
            EXPECT_TRUE(testsupport::runMessageLoopUntil(
                [&]
                {
                    const juce::File thread("/proc/self/task/" + juce::String(waiter.load()));
                    const auto call = testsupport::currentSystemCall(thread);
                    return (call == SYS_poll || call == SYS_ppoll) && testsupport::isAsleep(thread);
                }));
            ASSERT_EQ(::write(stop[1], "x", 1), 1);
        }
        EXPECT_EQ(role.get(), Role::interrupted);
        ::close(stop[0]);
        ::close(stop[1]);
    }
}
