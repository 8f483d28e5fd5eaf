#include "files/FileReplacer.h"
#include "data/PresetData.h"
#include "files/FileExtensionChecker.h"
#include "files/FileWriter.h"
#include "files/LibraryFileWriter.h"
#include "files/OctScalaFileWriter.h"
#include "files/PresetFileWriter.h"
#include "files/ProgramFileWriter.h"
#include "files/ScaleScalaFileWriter.h"
#include "files/TuneOctFileWriter.h"
#include "files/TuneScaleFileWriter.h"
#include "tests/files/FileSavingTestSupport.h"
#include "tests/files/LibraryFileTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusualFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ziptest;
using file::FileReplacer;

namespace
{
int replace(const juce::File& target, const juce::String& text)
{
    return FileReplacer::replaceWithData(target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// What a save of ours makes beside its target while it runs: the target's name, then our mark and 16 hex digits.
juce::String ours(const juce::String& target, const char* digits)
{
    return "." + target + ".sonavire-librarian-" + digits + ".tmp";
}

// Runs the work on a thread whose calls the filter limits (a file system that lacks something); false when the
// system cannot filter them.
bool onAFilteredThread(bool (*filter)(), const std::function<void()>& work)
{
    bool filtered = false;
    std::thread(
        [&]
        {
            filtered = filter();
            if (filtered)
                work();
        })
        .join();
    return filtered;
}

// Runs the work on a thread that meets a file system without nameless files; false when none can be made.
bool withoutNamelessFiles(const std::function<void()>& work)
{
    return onAFilteredThread(testsupport::refuseNamelessFiles, work);
}
} // namespace

TEST(FileReplacer, CreatesAndReplacesWithoutLeavingTemporaryFiles)
{
    testsupport::TemporaryFolder folder;
    const auto target = folder.file("lib.snvrlib");

    EXPECT_EQ(replace(target, "first"), file::WriteError::noError);
    EXPECT_EQ(target.loadFileAsString(), "first");

    chmod(target.getFullPathName().toRawUTF8(), 0640);
    EXPECT_EQ(replace(target, "second, longer than the first"), file::WriteError::noError);
    EXPECT_EQ(target.loadFileAsString(), "second, longer than the first");
    struct stat info
    {
    };
    ASSERT_EQ(stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";

    EXPECT_EQ(replace(target, "3"), file::WriteError::noError);
    EXPECT_EQ(target.loadFileAsString(), "3") << "a shorter file must not keep the old tail";
    EXPECT_EQ(folderListing(folder.get()), juce::StringArray{"lib.snvrlib"});
}

TEST(FileReplacer, SavingThroughALinkKeepsTheLink)
{
    testsupport::TemporaryFolder folder;
    const auto real = folder.file("real.snvrlib");
    const auto link = folder.file("link.snvrlib");
    ASSERT_TRUE(real.replaceWithText("old"));
    ASSERT_TRUE(real.createSymbolicLink(link, true));

    EXPECT_EQ(replace(link, "new"), file::WriteError::noError);
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(real.loadFileAsString(), "new");
    EXPECT_EQ(folderListing(folder.get()), (juce::StringArray{"link.snvrlib", "real.snvrlib"}));
}

// A chain of links (in other folders too, relative or absolute) leads to the file that is replaced; every
// link stays a link. A loop of links is refused and changes nothing.
TEST(FileReplacer, SavingThroughAChainOfLinksReplacesTheFileAtItsEnd)
{
    testsupport::TemporaryFolder folder;
    const auto real = folder.file("real/real.snvrlib");
    ASSERT_TRUE(real.getParentDirectory().createDirectory());
    ASSERT_TRUE(real.replaceWithText("old"));
    const auto middle = folder.file("links/middle.snvrlib");
    ASSERT_TRUE(middle.getParentDirectory().createDirectory());
    ASSERT_EQ(symlink("../real/real.snvrlib", middle.getFullPathName().toRawUTF8()), 0);
    const auto first = folder.file("first.snvrlib");
    ASSERT_TRUE(middle.createSymbolicLink(first, true)); // absolute
    const auto outer = folder.file("outer.snvrlib");
    ASSERT_EQ(symlink("first.snvrlib", outer.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ(replace(outer, "new"), file::WriteError::noError);
    EXPECT_EQ(real.loadFileAsString(), "new");
    for (const auto& link : {outer, first, middle})
        EXPECT_TRUE(link.isSymbolicLink()) << link.getFileName();
    EXPECT_EQ(folderListing(real.getParentDirectory()), juce::StringArray{"real.snvrlib"});
    EXPECT_EQ(folderListing(middle.getParentDirectory()), juce::StringArray{"middle.snvrlib"});

    // A link to a file not there yet makes that file.
    const auto dangling = folder.file("dangling.snvrlib");
    ASSERT_EQ(symlink("links/later.snvrlib", dangling.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(replace(dangling, "made"), file::WriteError::noError);
    EXPECT_EQ(folder.file("links/later.snvrlib").loadFileAsString(), "made");
    EXPECT_TRUE(dangling.isSymbolicLink());

    const auto loopA = folder.file("a.snvrlib");
    const auto loopB = folder.file("b.snvrlib");
    ASSERT_EQ(symlink("b.snvrlib", loopA.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(symlink("a.snvrlib", loopB.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(replace(loopA, "x"), file::WriteError::openFile);
    EXPECT_TRUE(loopA.isSymbolicLink() && loopB.isSymbolicLink());
}

// The rename that completes a save is made lasting too: the folder is flushed after the file.
TEST(FileReplacer, FlushesTheFolderAfterTheRename)
{
    testsupport::TemporaryFolder folder;
    const auto target = folder.file("lib.snvrlib");
    const auto folderPath = folder.get().getFullPathName().toStdString();
    for (const char* text : {"made", "replaced"})
    {
        const testsupport::FsyncRecorder flushes;
        ASSERT_EQ(replace(target, text), file::WriteError::noError);
        const auto paths = flushes.paths();
        ASSERT_FALSE(paths.empty()) << text;
        EXPECT_EQ(paths.back(), folderPath) << text;
        EXPECT_EQ(paths.front().rfind(folderPath + "/", 0), 0u) << text << ": " << paths.front();
    }
}

// A save is done once its file has the target's name: a folder that then cannot be flushed, because it cannot
// be opened for reading (mode 0333) or because the disk fails the flush, reports it done all the same.
TEST(FileReplacer, ASaveIsDoneAtTheRenameWhateverTheFolderFlush)
{
    struct Case
    {
        const char* why;
        bool unreadableFolder;
        bool replacing;
    };
    const Case cases[] = {{"folder of mode 0333, new file", true, false},
                          {"folder of mode 0333, replaced file", true, true},
                          {"flush fails with EIO, new file", false, false},
                          {"flush fails with EIO, replaced file", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        testsupport::TemporaryFolder temp;
        ASSERT_EQ(chmod(temp.get().getFullPathName().toRawUTF8(), 0755), 0);
        const auto folder = temp.file("saves");
        ASSERT_TRUE(folder.createDirectory());
        const auto target = folder.getChildFile("lib.snvrlib");
        if (c.replacing)
            ASSERT_TRUE(target.replaceWithText("old"));
        {
            std::optional<testsupport::UnprivilegedFileAccess> user;
            std::optional<testsupport::FolderFlushFailure> failingFlush;
            if (c.unreadableFolder)
            {
                ASSERT_EQ(chmod(folder.getFullPathName().toRawUTF8(), 0333), 0);
                user.emplace();
                ASSERT_TRUE(user->isActive() || geteuid() != 0) << "root would open the folder";
                const int fd = open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
                ASSERT_LT(fd, 0) << "the folder could be opened for its flush";
            }
            else
                failingFlush.emplace();

            EXPECT_EQ(replace(target, "new"), file::WriteError::noError);
            if (failingFlush)
            {
                EXPECT_GT(failingFlush->failures(), 0);
            }
        }
        ASSERT_EQ(chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
        EXPECT_EQ(target.loadFileAsString(), "new");
        EXPECT_EQ(folderListing(folder), juce::StringArray{"lib.snvrlib"});
    }
}

// Nothing that another program, the user, or an earlier naming of ours put beside a saved file is removed,
// however often it is saved and whatever process number a name seems to carry; nor is anything of our naming
// that is not a plain file.
TEST(FileReplacer, KeepsEveryFileItDidNotMake)
{
    testsupport::TemporaryFolder folder;
    const auto ended = juce::String(testsupport::endedProcessId());
    const juce::StringArray others{
        ".notes.2024-beef.tmp",
        ".thesis.tex.31337-cafe.tmp",
        ".draft.1999-1.tmp",
        ".lib.snvrlib." + ended + "-1a2b3c4d.tmp", // an ended process's, of the naming that removed all these
        ".lib.snvrlib." + juce::String(getpid()) + "-ff.tmp",
        ".goutputstream-4XKZ81",
        "lib.snvrlib~",
        ".#lib.snvrlib",
        ".lib.snvrlib.swp",
        "lib.snvrlib.tmp",
        ".lib.snvrlib.sonavire-librarian-0123.tmp",             // too few digits
        ".lib.snvrlib.sonavire-librarian-0123456789ABCDEF.tmp", // not ours: we write lower case
        ".lib.snvrlib.sonavire-librarian-0123456789abcdeg.tmp", // not hexadecimal
        "lib.snvrlib.sonavire-librarian-0123456789abcdef.tmp",  // not hidden
        ".sonavire-librarian-0123456789abcdef.tmp",             // no target
        ours("lib.snvrlib", "0123456789abcdef") + ".bak",
        "notes.txt"};
    for (const auto& name : others)
        ASSERT_TRUE(folder.file(name).replaceWithText("keep")) << name;
    // Named like ours, but a folder, a FIFO and a link to a user's file.
    ASSERT_TRUE(folder.file(ours("lib.snvrlib", "00000000000000d1")).createDirectory());
    ASSERT_TRUE(testsupport::makeFifo(folder.file(ours("lib.snvrlib", "00000000000000f1"))));
    ASSERT_TRUE(folder.file("precious.txt").replaceWithText("precious"));
    ASSERT_EQ(
        symlink("precious.txt", folder.file(ours("lib.snvrlib", "000000000000001e")).getFullPathName().toRawUTF8()), 0);
    const auto before = folderListing(folder.get());

    // Every kind of file the user saves.
    auto library = std::make_unique<x47390_data::LibraryData>();
    fillLibrary(*library);
    auto preset = std::make_unique<x47390_data::PresetData>();
    x47390_file::LibraryFileWriter libraryWriter(library.get());
    x47390_file::ProgramFileWriter programWriter(&library->getProgramData(3));
    x47390_file::TuneScaleFileWriter scaleWriter(&library->getTuneScaleData(1));
    x47390_file::TuneOctFileWriter octaveWriter(&library->getTuneOctData(2));
    x47390_file::ScaleScalaFileWriter scalaScaleWriter(&library->getTuneScaleData(1));
    x47390_file::OctScalaFileWriter scalaOctaveWriter(&library->getTuneOctData(2));
    x47390_file::PresetFileWriter presetWriter(preset.get());
    const std::pair<file::FileWriter*, const char*> writers[] = {
        {&libraryWriter, "lib.snvrlib"},       {&programWriter, "prog.snvrprog"}, {&scaleWriter, "scale.snvrtuns"},
        {&octaveWriter, "octave.snvrtuno"},    {&scalaScaleWriter, "scale.scl"},  {&scalaOctaveWriter, "octave.scl"},
        {&presetWriter, "presets.snvrpreset"},
    };
    for (int save = 0; save < 3; ++save)
    {
        ASSERT_EQ(replace(folder.file("lib.snvrlib"), "saved " + juce::String(save)), file::WriteError::noError);
        ASSERT_EQ(replace(folder.file("notes.txt"), "notes " + juce::String(save)), file::WriteError::noError);
        for (const auto& [writer, name] : writers)
            ASSERT_EQ(writer->write(folder.file(name)), file::WriteError::noError) << name;
    }
    FileReplacer::removeStaleTemporaries(folder.get());

    auto expected = before;
    for (const auto& [writer, name] : writers)
        expected.add(name);
    expected.sort(false);
    EXPECT_EQ(folderListing(folder.get()), expected);
    for (const auto& name : others)
        if (name != "notes.txt")
            EXPECT_EQ(folder.file(name).loadFileAsString(), "keep") << name;
    EXPECT_EQ(folder.file("precious.txt").loadFileAsString(), "precious");
}

// A temporary file of ours whose lock nobody holds was left by a save that ended: a save removes those of its
// own target only, the program's folder-wide sweep those of every target. One still locked is kept.
TEST(FileReplacer, RemovesWhatEndedSavesOfTheSameTargetLeft)
{
    testsupport::TemporaryFolder folder;
    const auto libLeft = folder.file(ours("lib.snvrlib", "00000000000000a1"));
    const auto otherLeft = folder.file(ours("other.snvrlib", "00000000000000b1"));
    const auto libLocked = folder.file(ours("lib.snvrlib", "00000000000000c1"));
    for (const auto& file : {libLeft, otherLeft, libLocked})
        ASSERT_TRUE(file.replaceWithText("partial"));
    const int holder = open(libLocked.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    ASSERT_EQ(replace(folder.file("other.snvrlib"), "saved"), file::WriteError::noError);
    EXPECT_FALSE(otherLeft.exists());
    EXPECT_TRUE(libLeft.exists()) << "another target's";

    ASSERT_EQ(replace(folder.file("lib.snvrlib"), "saved"), file::WriteError::noError);
    EXPECT_FALSE(libLeft.exists());
    EXPECT_TRUE(libLocked.exists()) << "its writer still holds it";

    const auto again = folder.file(ours("third.snvrlib", "00000000000000e1"));
    ASSERT_TRUE(again.replaceWithText("partial"));
    FileReplacer::removeStaleTemporaries(folder.get());
    EXPECT_FALSE(again.exists());
    EXPECT_TRUE(libLocked.exists());

    close(holder);
    FileReplacer::removeStaleTemporaries(folder.get());
    EXPECT_EQ(folderListing(folder.get()), (juce::StringArray{"lib.snvrlib", "other.snvrlib"}));
}

namespace
{
int stuckReport = -1;

void holdForEver(int)
{
    const char stuck = 's';
    (void) !write(stuckReport, &stuck, 1);
    for (;;)
        pause();
}

// Where a save stops: inside its write (the disk's "file too large" signal), or at the rename of its written
// temporary file over the target (the signal of a refused system call). The handler never returns.
enum class Stop
{
    inWrite,
    atRename
};

// A save of the target in a child process that stops there, its temporary file made and locked; killed when
// the object goes.
class StuckSave
{
public:
    StuckSave(const juce::File& target, bool nameless, Stop stop)
    {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return;
        const std::vector<char> bytes(64 * 1024, 'x');
        child = fork();
        if (child == 0)
        {
            stuckReport = report[1];
            if (!nameless && !testsupport::refuseNamelessFiles())
                _exit(2);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            struct sigaction action
            {
            };
            action.sa_handler = holdForEver;
            if (stop == Stop::atRename)
            {
                sigaction(SIGSYS, &action, nullptr);
                if (!testsupport::trapRenames())
                    _exit(2);
            }
            else
            {
                sigaction(SIGXFSZ, &action, nullptr);
                rlimit size{};
                getrlimit(RLIMIT_FSIZE, &size);
                size.rlim_cur = 4096;
                setrlimit(RLIMIT_FSIZE, &size);
            }
            FileReplacer::replaceWithData(target, bytes.data(), bytes.size());
            _exit(3);
        }
        close(report[1]);
        pollfd ready{report[0], POLLIN, 0};
        char answer = 0;
        stuck =
            child > 0 && poll(&ready, 1, testsupport::hangMs) == 1 && read(report[0], &answer, 1) == 1 && answer == 's';
        close(report[0]);
    }

    ~StuckSave() { kill(); }

    bool isStuck() const { return stuck; }

    void kill()
    {
        if (child <= 0)
            return;
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        child = -1;
    }

private:
    pid_t child = -1;
    bool stuck = false;
};

juce::StringArray temporariesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& name : folderListing(folder))
        if (name.contains(".sonavire-librarian-"))
            names.add(name);
    return names;
}
} // namespace

// A save in another process that has not ended keeps its file through every other save; once it is killed,
// a nameless file has left nothing at all, and a named one goes with the next save of its target only. A
// nameless file has a name, still locked, from its naming to the rename.
TEST(FileReplacer, ASaveInAnotherProcessKeepsItsFileUntilItEnds)
{
    struct Case
    {
        bool nameless;
        Stop stop;
        juce::String target;
    };
    const Case cases[] = {{true, Stop::inWrite, "lib.snvrlib"},
                          {true, Stop::atRename, "lib.snvrlib"},
                          {false, Stop::inWrite, "lib.snvrlib"},
                          {false, Stop::inWrite, juce::String::repeatedString("n", 240) + ".snvrlib"}};
    if (!withoutNamelessFiles([] {}))
        GTEST_SKIP() << "the system cannot filter a thread's calls";
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.nameless ? "nameless, " : "named, ") +
                     juce::String(c.stop == Stop::inWrite ? "in write, " : "at rename, ") + c.target);
        testsupport::TemporaryFolder folder;
        const auto target = folder.file(c.target);
        ASSERT_EQ(replace(target, "old"), file::WriteError::noError);

        StuckSave stuck(target, c.nameless, c.stop);
        ASSERT_TRUE(stuck.isStuck());
        const auto left = temporariesIn(folder.get());
        ASSERT_EQ(left.size(), c.nameless && c.stop == Stop::inWrite ? 0 : 1) << left.joinIntoString(" ");

        ASSERT_EQ(replace(target, "saved while the other one runs"), file::WriteError::noError);
        FileReplacer::removeStaleTemporaries(folder.get());
        EXPECT_EQ(temporariesIn(folder.get()), left) << "its writer still holds it";

        stuck.kill();
        EXPECT_EQ(temporariesIn(folder.get()), left);
        ASSERT_EQ(replace(folder.file("other.snvrlib"), "another target"), file::WriteError::noError);
        EXPECT_EQ(temporariesIn(folder.get()), left);
        ASSERT_EQ(replace(target, "saved"), file::WriteError::noError);
        EXPECT_EQ(folderListing(folder.get()), (juce::StringArray{c.target, "other.snvrlib"}));
        EXPECT_EQ(target.loadFileAsString(), "saved");
    }
}

// Where the file system makes no nameless files, the temporary file has its name from the start, and the
// save keeps every promise: permissions, no temporary left after a success or a failure.
TEST(FileReplacer, WithoutNamelessFilesTheTemporaryIsNamedFromTheStart)
{
    testsupport::TemporaryFolder folder;
    const auto target = folder.file("lib.snvrlib");
    const auto folderPath = folder.get().getFullPathName().toStdString();
    const bool ran = withoutNamelessFiles(
        [&]
        {
            {
                const testsupport::FsyncRecorder flushes;
                EXPECT_EQ(replace(target, "first"), file::WriteError::noError);
                ASSERT_EQ(flushes.paths().size(), 2u);
                const auto flushed = juce::String(flushes.paths().front()).fromLastOccurrenceOf("/", false, false);
                EXPECT_TRUE(flushed.matchesWildcard(ours("lib.snvrlib", "*"), false)) << flushed;
                EXPECT_EQ(flushes.paths().back(), folderPath);
            }
            chmod(target.getFullPathName().toRawUTF8(), 0640);
            EXPECT_EQ(replace(target, "second, longer than the first"), file::WriteError::noError);
            EXPECT_EQ(replace(target, "3"), file::WriteError::noError);
            {
                DiskFullSimulation full;
                EXPECT_EQ(replace(target, juce::String::repeatedString("0123456789", 2000)),
                          file::WriteError::writeData);
            }
        });
    if (!ran)
        GTEST_SKIP() << "the system cannot filter a thread's calls";
    EXPECT_EQ(target.loadFileAsString(), "3");
    struct stat info
    {
    };
    ASSERT_EQ(stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folderListing(folder.get()), juce::StringArray{"lib.snvrlib"});
}

// Every failure keeps the previous file exactly as it was and leaves nothing else behind.
TEST(FileReplacer, FailedSavesKeepTheOldFile)
{
    testsupport::TemporaryFolder folder;
    const auto regular = folder.file("regular");
    ASSERT_TRUE(regular.replaceWithText("a file, not a folder"));
    const auto existingFolder = folder.file("folder.snvrlib");
    ASSERT_TRUE(existingFolder.createDirectory());

    EXPECT_EQ(replace(regular.getChildFile("lib.snvrlib"), "x"), file::WriteError::openFile) << "parent is a file";
    EXPECT_EQ(replace(folder.file("missing/lib.snvrlib"), "x"), file::WriteError::openFile) << "no such folder";
    EXPECT_EQ(replace(existingFolder, "x"), file::WriteError::openFile) << "target is a folder";
    EXPECT_TRUE(existingFolder.isDirectory());
    EXPECT_EQ(replace(folder.file(juce::String::repeatedString("n", 250) + ".snvrlib"), "x"),
              file::WriteError::openFile)
        << "a name too long for the folder";

    const auto target = folder.file("lib.snvrlib");
    ASSERT_TRUE(target.replaceWithText("the old library"));
    {
        DiskFullSimulation full;
        const juce::String big = juce::String::repeatedString("0123456789", 2000);
        EXPECT_EQ(replace(target, big), file::WriteError::writeData);
    }
    EXPECT_EQ(target.loadFileAsString(), "the old library");

    {
        ImmutableFile locked(target);
        if (locked.isImmutable())
        {
            EXPECT_EQ(replace(target, "new"), file::WriteError::deleteFile);
        }
    }
    EXPECT_EQ(target.loadFileAsString(), "the old library");
    EXPECT_EQ(folderListing(folder.get()), (juce::StringArray{"folder.snvrlib", "lib.snvrlib", "regular"}));
}

// A save to a FIFO, a socket or a device, or through a link to one, is refused and leaves it as it was: renamed
// over, a device node would have become a plain file.
TEST(FileReplacer, OnlyARegularFileIsReplaced)
{
    testsupport::TemporaryFolder folder;
    const auto fifo = folder.file("pipe.snvrlib");
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    const auto link = folder.file("link.snvrlib");
    ASSERT_TRUE(fifo.createSymbolicLink(link, true));
    const auto socketFile = folder.file("socket.snvrlib");
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto socketPath = socketFile.getFullPathName().toStdString();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // A twin of /dev/null: only root may make one.
    const auto device = folder.file("null.snvrlib");
    const bool withDevice = mknod(device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case
    {
        const char* kind;
        juce::File target;
        juce::File kept;
    };
    std::vector<Case> cases{{"FIFO", fifo, fifo}, {"link to a FIFO", link, fifo}, {"socket", socketFile, socketFile}};
    if (withDevice)
        cases.push_back({"device", device, device});
    const auto typeOf = [](const juce::File& file)
    {
        struct stat info
        {
        };
        return lstat(file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & S_IFMT : 0u;
    };
    const auto before = folderListing(folder.get());
    for (const auto& c : cases)
    {
        const auto type = typeOf(c.kept);
        EXPECT_EQ(replace(c.target, "saved"), file::WriteError::openFile) << c.kind;
        EXPECT_EQ(typeOf(c.kept), type) << c.kind;
    }
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(folderListing(folder.get()), before);
    close(listening);
}

// A folder that takes no new file: replacing a file in it is the existing file that cannot be replaced (1),
// making a new one there is the file that cannot be opened (2).
TEST(FileReplacer, AFolderThatRefusesNewFiles)
{
    testsupport::TemporaryFolder temp;
    const auto folder = temp.file("locked");
    ASSERT_TRUE(folder.createDirectory());
    const auto existing = folder.getChildFile("lib.snvrlib");
    ASSERT_TRUE(existing.replaceWithText("the old library"));

    ImmutableFile locked(folder);
    if (!locked.isImmutable())
        GTEST_SKIP() << "the file system cannot lock a folder";

    EXPECT_EQ(replace(existing, "new"), file::WriteError::deleteFile);
    EXPECT_EQ(replace(folder.getChildFile("other.snvrlib"), "new"), file::WriteError::openFile);
    EXPECT_EQ(existing.loadFileAsString(), "the old library");
    EXPECT_EQ(folderListing(folder), juce::StringArray{"lib.snvrlib"});
}

// In a folder of the program's own no name is followed: a link at the name, dangling or not, is replaced itself
// or kept as it is, never written through; a name to keep stays what it is whatever has it, also where renames
// cannot refuse to replace; a folder or a FIFO is never replaced. No temporary file is left.
TEST(FileReplacer, WritingInItsOwnFolderNeverFollowsAName)
{
    using Existing = FileReplacer::Existing;
    struct Case
    {
        const char* what;
        // What lies at the name: "" nothing, "file", "link", "dangling", "folder", "fifo".
        const char* lying;
        Existing existing;
        int result;
        // What the name holds after: the text, "link", "folder", "fifo".
        const char* after;
    };
    const Case cases[] = {
        {"a new name", "", Existing::keep, 0, "new"},
        {"a new name to replace", "", Existing::replace, 0, "new"},
        {"a file replaced", "file", Existing::replace, 0, "new"},
        {"a link replaced", "link", Existing::replace, 0, "new"},
        {"a dangling link replaced", "dangling", Existing::replace, 0, "new"},
        {"a folder", "folder", Existing::replace, file::WriteError::openFile, "folder"},
        {"a FIFO", "fifo", Existing::replace, file::WriteError::openFile, "fifo"},
        {"a file kept", "file", Existing::keep, FileReplacer::nameTaken, "old"},
        {"a link kept", "link", Existing::keep, FileReplacer::nameTaken, "link"},
        {"a dangling link kept", "dangling", Existing::keep, FileReplacer::nameTaken, "link"},
        {"a folder kept", "folder", Existing::keep, FileReplacer::nameTaken, "folder"},
    };
    for (const bool renamesTakeFlags : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.what) + (renamesTakeFlags ? "" : ", renames without flags"));
            testsupport::TemporaryFolder own;
            testsupport::TemporaryFolder outside;
            const auto target = own.file("name");
            const auto linked = outside.file("linked");
            const juce::String lying = c.lying;
            ASSERT_TRUE(linked.replaceWithText("outside"));
            if (lying == "file")
                ASSERT_TRUE(target.replaceWithText("old"));
            else if (lying == "link" || lying == "dangling")
                ASSERT_EQ(symlink((lying == "link" ? linked : outside.file("made")).getFullPathName().toRawUTF8(),
                                  target.getFullPathName().toRawUTF8()),
                          0);
            else if (lying == "folder")
                ASSERT_TRUE(target.createDirectory());
            else if (lying == "fifo")
                ASSERT_TRUE(testsupport::makeFifo(target));

            int result = -1;
            const auto write = [&] { result = FileReplacer::writeInOwnFolder(target, "new", 3, c.existing); };
            if (renamesTakeFlags)
                write();
            else if (!onAFilteredThread(testsupport::refuseRenameFlags, write))
                GTEST_SKIP() << "the system cannot filter a thread's calls";

            EXPECT_EQ(result, c.result);
            const juce::String after = target.isSymbolicLink() ? "link"
                                       : target.isDirectory()  ? "folder"
                                       : lying == "fifo"       ? "fifo"
                                                               : target.loadFileAsString();
            EXPECT_EQ(after, c.after);
            EXPECT_EQ(linked.loadFileAsString(), "outside");
            EXPECT_EQ(outside.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
            EXPECT_EQ(own.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories),
                      lying.isEmpty() && result != 0 ? 0 : 1)
                << "no temporary file is left";
        }
}

TEST(FileExtensionChecker, ReplacesTheExtension)
{
    const juce::File folder("/home/user/music");
    struct Case
    {
        const char* extension;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {".snvrprog", "sound.txt", "sound.snvrprog"},
        {"snvrprog", "sound.txt", "sound.snvrprog"},
        {".snvrlib", "my.lib.backup", "my.lib.snvrlib"},
        {".snvrlib", "plain", "plain.snvrlib"},
        {".snvrlib", "already.snvrlib", "already.snvrlib"},
        {".snvrtuns", ".hidden", ".hidden.snvrtuns"},
        {".kbm", "map.", "map.kbm"},
    };
    for (const auto& c : cases)
    {
        file::FileExtensionChecker checker(c.extension);
        const auto result = checker.getFileWithExtension(folder.getChildFile(c.name));
        EXPECT_EQ(result, folder.getChildFile(c.expected)) << c.extension << " " << c.name;
    }
    EXPECT_EQ(file::FileExtensionChecker("snvrprog").getExtension(), ".snvrprog");
}
