// One program per preferences folder: a later start on the same folder reaches the running program whatever
// its runtime folder, programs of separate folders run side by side, and a start that cannot reach the running
// program ends its wait when its time is up or a signal asks it to.
#include "app/SingleInstance.h"
#include "tests/files/FileSavingTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusualFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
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
    // A preferences path too long for any socket path in it to fit an address.
    const juce::String longName = "preferences-" + juce::String::repeatedString("x", 100);
    for (const char* folderName : {"preferences", longName.toRawUTF8()})
    {
        for (const auto first : {Runtime::own, Runtime::none, Runtime::notThisUsers, Runtime::tooLong})
        {
            for (const auto later : {Runtime::own, Runtime::none, Runtime::another})
            {
                const auto pathLength = preferences(folderName).getFullPathName().length();
                SCOPED_TRACE(juce::String("first: ") + nameOf(first) + ", later: " + nameOf(later) +
                             ", preferences path of " + juce::String(pathLength) + " bytes");
                SingleInstance running(preferences(folderName), runtime(first));
                ASSERT_EQ(running.acquireOrHandOver("first"), Role::first);
                juce::StringArray received;
                running.startListening([&](const juce::String& line) { received.add(line); });
                // The socket lies in the runtime folder when it can take it; else its name is abstract.
                if (first == Runtime::own)
                    EXPECT_EQ(juce::File(running.getSocketName()).getParentDirectory(), runtime(first));
                else
                    EXPECT_TRUE(running.getSocketName().startsWith("@")) << running.getSocketName();
                EXPECT_EQ(running.getLockFile().getParentDirectory(), preferences(folderName));

                for (const char* line : {"/a/One.snvrlib", "/b/Two.snvrprog"})
                {
                    SingleInstance start(preferences(folderName), runtime(later));
                    EXPECT_EQ(startLater(start, line), Role::handedOver);
                }
                EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return received.size() == 2; }));
                EXPECT_EQ(received, (juce::StringArray{"/a/One.snvrlib", "/b/Two.snvrprog"}));
            }
        }
    }
}

// Where the lock file cannot be made (a read-only preferences folder) or what lies under its name is not this
// user's own regular file (a link, a FIFO, another user's file), nothing is written there, and the folder still
// keeps one program: a later start hands its command line over.
TEST_F(SingleInstanceTest, AFolderWithoutALockFileOfOursStillKeepsOneProgramAndWritesNothing)
{
    enum class Kind
    {
        readOnlyFolder,
        symbolicLink,
        linkToNowhere,
        hardLink,
        anotherUsersFile,
        fifo
    };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::readOnlyFolder, "a read-only preferences folder"},
        {Kind::symbolicLink, "a symbolic link to a file elsewhere"},
        {Kind::linkToNowhere, "a symbolic link to nothing"},
        {Kind::hardLink, "a second name of a file elsewhere"},
        {Kind::anotherUsersFile, "another user's file"},
        {Kind::fifo, "a FIFO"},
    };
    const juce::String content = "a file of the user's own";
    for (const auto& [kind, name] : kinds)
    {
        SCOPED_TRACE(name);
        testsupport::TemporaryFolder folder;
        const auto preferencesFolder = folder.file("preferences"), elsewhere = folder.file("elsewhere.txt");
        ASSERT_TRUE(preferencesFolder.createDirectory());
        const auto lock = preferencesFolder.getChildFile("sonavire-sound-librarian.lock");
        const auto lockPath = lock.getFullPathName().toStdString();
        const auto elsewherePath = elsewhere.getFullPathName().toStdString();
        if (kind != Kind::linkToNowhere)
            ASSERT_TRUE(elsewhere.replaceWithText(content));
        std::unique_ptr<ziptest::ImmutableFile> unwritable;
        switch (kind)
        {
        case Kind::readOnlyFolder:
            unwritable = std::make_unique<ziptest::ImmutableFile>(preferencesFolder);
            ASSERT_TRUE(unwritable->isImmutable());
            break;
        case Kind::symbolicLink:
        case Kind::linkToNowhere:
            ASSERT_EQ(::symlink(elsewherePath.c_str(), lockPath.c_str()), 0);
            break;
        case Kind::hardLink:
            ASSERT_EQ(::link(elsewherePath.c_str(), lockPath.c_str()), 0);
            break;
        case Kind::anotherUsersFile:
            ASSERT_TRUE(lock.replaceWithText(content));
            // Root writes it all the same: it belongs to nobody then, who may let anyone write it.
            ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
            ::chmod(lockPath.c_str(), 0666);
            break;
        case Kind::fifo:
            ASSERT_TRUE(testsupport::makeFifo(lock));
            break;
        }

        {
            SingleInstance running(preferencesFolder, runtime(Runtime::own));
            ASSERT_EQ(running.acquireOrHandOver("first", -1, 0), Role::first);
            juce::StringArray received;
            running.startListening([&](const juce::String& line) { received.add(line); });
            SingleInstance later(preferencesFolder, runtime(Runtime::none));
            EXPECT_EQ(startLater(later, "/a/One.snvrlib"), Role::handedOver);
            EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return received.size() == 1; }));
        }
        if (kind == Kind::linkToNowhere)
            EXPECT_FALSE(elsewhere.exists());
        else
            EXPECT_EQ(elsewhere.loadFileAsString(), content);
        if (kind == Kind::anotherUsersFile)
            EXPECT_EQ(lock.loadFileAsString(), content);
    }
}

TEST_F(SingleInstanceTest, ProgramsOfSeparatePreferencesRunSideBySideInOneRuntimeFolder)
{
    SingleInstance one(preferences("one"), runtime(Runtime::own));
    SingleInstance two(preferences("two"), runtime(Runtime::own));
    EXPECT_EQ(one.acquireOrHandOver("one", -1, 0), Role::first);
    EXPECT_EQ(two.acquireOrHandOver("two", -1, 0), Role::first);
    EXPECT_NE(one.getSocketName(), two.getSocketName());
}

// A preferences folder that cannot be made (its parent is a file) holds no lock: the start says so and goes on
// at once rather than waiting for a program that cannot be there.
TEST_F(SingleInstanceTest, AStartWhoseLockCannotBeMadeGoesOnAtOnce)
{
    ASSERT_TRUE(files.file("file").replaceWithText("not a folder"));
    SingleInstance start(files.file("file").getChildFile("preferences"), runtime(Runtime::own));
    EXPECT_EQ(start.acquireOrHandOver("/a/One.snvrlib", -1, testsupport::hangMs), Role::first);
    EXPECT_EQ(start.getSocketName(), juce::String());
}

// A program that ended without tidying up (killed, crashed) leaves its lock file naming its socket, and the
// socket file; the next first start takes over, and a later start with another runtime folder reaches it.
TEST_F(SingleInstanceTest, TheNextFirstStartTakesOverWhatAnEndedProgramLeft)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        SingleInstance ended(preferences(), runtime(Runtime::own));
        _exit(ended.acquireOrHandOver("ended", -1, 0) == Role::first && juce::File(ended.getSocketName()).exists()
                  ? 0
                  : 1);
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
