// One program per preferences folder: a later start on the same folder reaches the running program whatever
// its runtime folder, programs of separate folders run side by side, and a start that cannot reach the running
// program ends its wait when its time is up or a signal asks it to.
#include "app/SingleInstance.h"
#include "platform/system/FileNameBytes.h"
#include "tests/files/FileSavingTestSupport.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusualFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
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

    // Takes every line handed over into the list.
    static SingleInstance::CommandLineTaker collectInto(juce::StringArray& received)
    {
        return [&received](const juce::String& line)
        {
            received.add(line);
            return juce::String();
        };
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
                running.startListening(collectInto(received));
                // The socket lies in the runtime folder when it can take it; else in the user's own folder.
                EXPECT_EQ(juce::File(running.getSocketName()).getParentDirectory(),
                          first == Runtime::own ? runtime(first) : running.getOwnFolder());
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
            running.startListening(collectInto(received));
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
    next.startListening(collectInto(received));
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

// A hard-link backup of the preferences folder made while the program runs gives the lock file a second name: a
// later start still finds the running program. The next program does not write into the file the backup shares,
// and is found all the same.
TEST_F(SingleInstanceTest, ALaterStartFindsTheProgramWhateverLinksTheLockFileGot)
{
    const auto backup = files.file("backup.lock");
    juce::String backedUp;
    for (const char* phase : {"the program that runs when the link is made", "the next program"})
    {
        SCOPED_TRACE(phase);
        SingleInstance running(preferences(), runtime(Runtime::own));
        ASSERT_EQ(running.acquireOrHandOver("first", -1, 0), Role::first);
        juce::StringArray received;
        running.startListening(collectInto(received));
        if (!backup.exists())
        {
            ASSERT_EQ(::link(running.getLockFile().getFullPathName().toRawUTF8(),
                             backup.getFullPathName().toRawUTF8()),
                      0);
            backedUp = backup.loadFileAsString();
        }
        for (const auto later : {Runtime::none, Runtime::own})
        {
            SingleInstance start(preferences(), runtime(later));
            EXPECT_EQ(startLater(start, "/a/One.snvrlib"), Role::handedOver);
        }
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return received.size() == 2; }));
    }
    EXPECT_EQ(backup.loadFileAsString(), backedUp);
}

namespace
{
// A program of another account on this computer: a child process under a user id that nobody here has. It makes
// the folders, binds the addresses and locks the files it is given where it can, and holds them until it goes.
class AnotherAccount
{
public:
    struct Takes
    {
        std::vector<std::string> folders, addresses, locks;
    };

    static constexpr uid_t user = 64321;

    explicit AnotherAccount(const Takes& takes)
    {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        child = ::fork();
        if (child == 0)
        {
            ::close(ready[0]);
            ::close(hold[1]);
            // None of this account's groups either.
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                _exit(1);
            for (const auto& folder : takes.folders)
                ::mkdir(folder.c_str(), 0700);
            for (const auto& name : takes.addresses)
            {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, name.data(), std::min(name.size(), sizeof(address.sun_path)));
                if (name[0] == '@')
                    address.sun_path[0] = 0;
                const auto size = (socklen_t) (offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '@' ? 0 : 1));
                if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0)
                    ::listen(fd, 4);
            }
            for (const auto& path : takes.locks)
                if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0)
                    ::flock(fd, LOCK_EX | LOCK_NB);
            [[maybe_unused]] const auto written = ::write(ready[1], "r", 1);
            char end = 0;
            [[maybe_unused]] const auto got = ::read(hold[0], &end, 1); // until the test lets it go
            _exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char byte = 0;
        started = child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        holdFd = hold[1];
    }

    ~AnotherAccount()
    {
        if (holdFd >= 0)
            ::close(holdFd);
        if (child > 0 && testsupport::waitForChild(child, testsupport::hangMs) == -1)
            testsupport::stopChild(child, false);
    }

    bool hasStarted() const { return started; }

private:
    pid_t child = -1;
    int holdFd = -1;
    bool started = false;
};

} // namespace

// Another account that can read the preferences folder takes what it can to keep this user's later starts from the
// running program: the abstract address it read from /proc/net/unix, the socket's path, the folder's lock, and, before
// this user's first start ever, the name of the folder of the user's own. Without a runtime folder and with the
// preferences folder writable or read-only, a later start still reaches the program; where nothing is left that the
// other account cannot take, the start says so at once rather than waiting for an answer that cannot come.
TEST_F(SingleInstanceTest, AnotherAccountCannotKeepALaterStartFromTheProgram)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run a process as another account";
    ASSERT_EQ(::getpwuid(AnotherAccount::user), nullptr) << "the other account's id is taken";
    // As a home folder often is: others may read it; and a temporary folder, anyone's, for each case.
    ::chmod(files.get().getFullPathName().toRawUTF8(), 0755);

    struct Case
    {
        const char* name;
        bool readOnly, ownFolderTakenFirst;
    };
    const Case cases[] = {
        {"writable preferences", false, false},
        {"read-only preferences", true, false},
        {"writable preferences, the own folder's name taken first", false, true},
        {"read-only preferences, the own folder's name taken first", true, true},
    };
    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = preferences(("preferences-" + juce::String(++number)).toRawUTF8());
        const auto shared = files.file("tmp-" + juce::String(number));
        ASSERT_TRUE(shared.createDirectory());
        ::chmod(shared.getFullPathName().toRawUTF8(), 01777);
        ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
        struct stat status
        {
        };
        ASSERT_EQ(::stat(folder.getFullPathName().toRawUTF8(), &status), 0);
        // The name an abstract address of this folder had: anyone can work it out.
        const auto abstractName = "@sonavire-sound-librarian-" + juce::String::toHexString((juce::int64) status.st_dev) +
                                  "-" + juce::String::toHexString((juce::int64) status.st_ino);
        std::unique_ptr<ziptest::ImmutableFile> unwritable;
        if (c.readOnly)
        {
            unwritable = std::make_unique<ziptest::ImmutableFile>(folder);
            ASSERT_TRUE(unwritable->isImmutable());
        }
        const SingleInstance probe(folder, {}, shared);
        AnotherAccount::Takes takes{{}, {abstractName.toStdString()}, {platform::fileNameBytes(folder)}};
        std::unique_ptr<AnotherAccount> early;
        if (c.ownFolderTakenFirst)
        {
            early = std::make_unique<AnotherAccount>(
                AnotherAccount::Takes{{platform::fileNameBytes(probe.getOwnFolder())}, {}, {}});
            ASSERT_TRUE(early->hasStarted());
        }
        else
        {
            // The user's earlier program, whose address the other account saw.
            SingleInstance earlier(folder, {}, shared);
            ASSERT_EQ(earlier.acquireOrHandOver("earlier", -1, 0), Role::first);
            takes.addresses.push_back(earlier.getSocketName().toStdString());
            takes.locks.push_back(platform::fileNameBytes(earlier.getLockFile()));
        }
        AnotherAccount other(takes);
        ASSERT_TRUE(other.hasStarted());

        SingleInstance running(folder, {}, shared);
        const auto role = running.acquireOrHandOver("first", -1, testsupport::hangMs);
        if (c.readOnly && c.ownFolderTakenFirst)
        {
            // The folder's lock and its address are the other account's.
            EXPECT_EQ(role, Role::failed);
            EXPECT_TRUE(running.getFailure().contains(abstractName + "\" is taken by a program of another user (" +
                                                      juce::String(AnotherAccount::user) + ")"))
                << running.getFailure();
            continue;
        }
        ASSERT_EQ(role, Role::first);
        juce::StringArray received;
        running.startListening(collectInto(received));
        SingleInstance later(folder, {}, shared);
        EXPECT_EQ(startLater(later, "/a/One.snvrlib"), Role::handedOver) << later.getFailure();
        EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return received.size() == 1; }));
    }
}

// A running program that does not take the command line (it is ending, too many files wait) says why: the later
// start fails at once with that reason rather than ending as if the file had been taken.
TEST_F(SingleInstanceTest, ALaterStartTheProgramRefusesSaysWhy)
{
    SingleInstance running(preferences(), runtime(Runtime::own));
    ASSERT_EQ(running.acquireOrHandOver("first", -1, 0), Role::first);
    running.startListening([](const juce::String&) { return juce::String("it is ending"); });
    SingleInstance later(preferences(), runtime(Runtime::none));
    EXPECT_EQ(startLater(later, "/a/One.snvrlib"), Role::failed);
    EXPECT_EQ(later.getFailure(),
              "sonavire Sound Librarian runs already but did not take the command line: it is ending.");
}
