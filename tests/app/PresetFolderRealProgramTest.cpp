// The running program's preset folder while others change it: preset files handed over by later starts while a
// watcher, as a sync tool does, puts links in the place of what the import is about to write.
#include "tests/app/PresetFileForTests.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using testsupport::RealProgram;

namespace
{
// Watches the preset folder and, once armed, makes a name a link to a file outside the instant after the program
// closed a file it read there: the library an import replaces (read to know it), or the index (read before the
// import picks a new name).
class LinkSwapper
{
public:
    LinkSwapper(const juce::File& watchedFolder, const juce::File& outsideFile)
        : folder(watchedFolder), outside(outsideFile), fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch(inotify_add_watch(fd, folder.getFullPathName().toRawUTF8(), IN_CLOSE_NOWRITE))
    {
        thread = std::thread([this] { run(); });
    }

    ~LinkSwapper()
    {
        stopping = true;
        thread.join();
        ::close(fd);
    }

    bool isWatching() const { return fd >= 0 && watch >= 0; }

    // The next time the program closes the file read, the name becomes a link to the file outside.
    void arm(const juce::String& readName, const juce::String& swappedName)
    {
        std::lock_guard<std::mutex> guard(lock);
        read = readName;
        swapped = swappedName;
    }

    int swaps() const { return done; }

private:
    void run()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        while (!stopping)
        {
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, 20) <= 0)
                continue;
            for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;)
                for (ssize_t at = 0; at < got;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += (ssize_t) sizeof(inotify_event) + event->len;
                    if (event->len > 0)
                        swapAfter(juce::String::fromUTF8(event->name));
                }
        }
    }

    void swapAfter(const juce::String& closed)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (read.isEmpty() || closed != read)
            return;
        const auto prepared = folder.getChildFile(".swap");
        if (symlink(outside.getFullPathName().toRawUTF8(), prepared.getFullPathName().toRawUTF8()) == 0 &&
            std::rename(prepared.getFullPathName().toRawUTF8(),
                        folder.getChildFile(swapped).getFullPathName().toRawUTF8()) == 0)
            ++done;
        read.clear();
    }

    const juce::File folder;
    const juce::File outside;
    const int fd;
    const int watch;
    std::mutex lock;
    juce::String read, swapped;
    std::atomic<int> done{0};
    std::atomic<bool> stopping{false};
    std::thread thread;
};

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}
} // namespace

// Round after round a later start hands over a library of an installed DataID, whose file becomes a link once
// the import has read it, and then a new library, whose name becomes a link once the import has read the index.
// What the links lead to stays byte for byte, and nothing appears beside it.
TEST(PresetFolderRealProgram, AHandedOverPresetNeverLandsOutsideTheFolder)
{
    testsupport::TemporaryFolder files;
    const auto config = files.file("config");
    ASSERT_TRUE(RealProgram::writePreferences(config, {{"AutoReceive", "0"}}));
    const auto presets = config.getChildFile("VEXO sonavire Sound Librarian/Preset Data");
    ASSERT_TRUE(presets.createDirectory());
    const auto outsideFolder = files.file("outside");
    ASSERT_TRUE(outsideFolder.createDirectory());
    const auto outside = outsideFolder.getChildFile("settings");
    ASSERT_TRUE(outside.replaceWithText("export PATH=$HOME/bin:$PATH\n"));
    const auto outsideBefore = bytesOf(outside);
    const auto writePreset = [&](const juce::String& dataID, const juce::String& name)
    { return testsupport::writePresetFile(files.file(name + ".snvrpreset"), dataID, name); };
    const auto bank = writePreset("BANK", "Bank");
    const auto index = presets.getChildFile("PresetFileInformation.xml");
    const auto entries = [&] { return index.loadFileAsString(); };
    // The library installed again, as a regular file that the index names.
    const auto reset = [&]
    {
        const auto fresh = presets.getChildFile(".fresh");
        ASSERT_TRUE(bank.copyFileTo(fresh));
        ASSERT_EQ(std::rename(fresh.getFullPathName().toRawUTF8(),
                              presets.getChildFile("Bank.isnvrpreset").getFullPathName().toRawUTF8()),
                  0);
        ASSERT_TRUE(index.replaceWithText("<sonavire_PresetInformation><Preset><DataID>BANK</DataID>"
                                          "<File>Bank.isnvrpreset</File></Preset></sonavire_PresetInformation>"));
    };
    reset();

    RealProgram::Options firstOptions;
    firstOptions.configHome = config;
    RealProgram first(firstOptions);
    const auto window = first.waitForMainWindow();
    ASSERT_NE(window, 0u) << first.getOutput();
    ASSERT_TRUE(first.waitUntilAtRest());
    LinkSwapper swapper(presets, outside);
    ASSERT_TRUE(swapper.isWatching());
    const auto handOver = [&](const juce::File& preset)
    {
        RealProgram::Options options;
        options.arguments = {preset.getFullPathName()};
        options.configHome = config;
        options.shareDisplayWith = &first;
        RealProgram second(options);
        EXPECT_EQ(second.waitForExit(), 0) << second.getOutput();
        EXPECT_TRUE(first.waitUntilAtRest());
    };

    constexpr int rounds = 5;
    for (int round = 1; round <= rounds; ++round)
    {
        SCOPED_TRACE(round);
        reset();
        swapper.arm("Bank.isnvrpreset", "Bank.isnvrpreset");
        handOver(writePreset("BANK", "Bank " + juce::String(round)));
        const auto newID = "NEW" + juce::String(round);
        swapper.arm("PresetFileInformation.xml", newID + ".isnvrpreset");
        handOver(writePreset(newID, newID));
        EXPECT_TRUE(first.waitUntil([&] { return entries().contains(newID); })) << entries();
        EXPECT_TRUE(bytesOf(outside) == outsideBefore) << "the file the links lead to";
        EXPECT_EQ(outsideFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    }
    EXPECT_GE(swapper.swaps(), rounds) << "the watcher swapped a link in at least once a round";
    EXPECT_EQ(first.closeAndWaitForExit(window), 0) << first.getOutput();
}
