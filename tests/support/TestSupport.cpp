#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport
{
static juce::File folderFromEnvironment(const char* name, const juce::String& fallback)
{
    if (const char* value = std::getenv(name); value != nullptr && *value != 0)
        return juce::File(juce::String::fromUTF8(value));
    return juce::File::getCurrentWorkingDirectory().getChildFile(fallback);
}

juce::File fixturesFolder()
{
    return folderFromEnvironment("SONAVIRE_TEST_DATA", SONAVIRE_FIXTURES_DIR);
}

juce::File scalaLibraryFolder() { return fixturesFolder().getChildFile("scala/tuning-library"); }

bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

bool sleepsInPoll(const juce::File& thread)
{
    const auto call = currentSystemCall(thread);
#ifdef SYS_poll
    if (call == SYS_poll)
        return isAsleep(thread);
#endif
    return call == SYS_ppoll && isAsleep(thread);
}

bool returnsWhileASendWaits(const std::function<void()>& send, const std::function<void()>& ask)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        std::atomic<bool> sending{true};
        std::atomic<long> sender{0};
        std::thread thread(
            [&]
            {
                sender = (long) ::syscall(SYS_gettid);
                send();
                sending = false;
            });
        const auto waits = [&]
        { return sender != 0 && sleepsInPoll(juce::File("/proc/self/task/" + juce::String(sender.load()))); };
        while (sending && !waits())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ask();
        const bool answered = sending;
        thread.join();
        if (answered)
            return true;
    }
    return false;
}

void drainMessageLoop()
{
    // Messages are delivered in the order they were posted: once a marker posted now has come, so has
    // everything before it, however busy the machine.
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    runMessageLoopUntil([&delivered] { return delivered->load(); });
}

void runMessageLoopPastTimers(int delayMs)
{
    // Timers fire in the order they fall due, so a timer started after the others, with as long a delay as
    // theirs, fires after them.
    drainMessageLoop();
    auto fired = std::make_shared<std::atomic<bool>>(false);
    juce::Timer::callAfterDelay(delayMs, [fired] { *fired = true; });
    runMessageLoopUntil([&fired] { return fired->load(); });
    drainMessageLoop();
}

juce::File makeUniqueFolder(const juce::String& prefix)
{
    // mkdtemp makes the folder atomically, so test binaries running side by side never share one: a
    // shared folder would mean a shared single-instance socket, and one program handing over to another.
    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory);
    auto pattern = temporary.getChildFile(prefix + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp(pattern.data()) != nullptr)
        return juce::File(juce::String::fromUTF8(pattern.c_str()));
    const auto folder = temporary.getNonexistentChildFile(prefix, "", false);
    folder.createDirectory();
    return folder;
}

TemporaryFolder::TemporaryFolder() : folder(makeUniqueFolder("sonavire-test")) {}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace testsupport
