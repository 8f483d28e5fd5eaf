#pragma once

#include "tools/process-state/ProcessState.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace testsupport
{
// Folder of our own fixtures (tests/fixtures).
juce::File fixturesFolder();

// Scala files written by other programs (tests/fixtures/scala/tuning-library, MIT licence: its LICENSE.md).
juce::File scalaLibraryFolder();

// The address sanitizer makes a build several times slower, the real program's start above all (the program is
// built as the tests are).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONAVIRE_TESTS_UNDER_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define SONAVIRE_TESTS_UNDER_ASAN 1
#endif
#ifdef SONAVIRE_TESTS_UNDER_ASAN
constexpr int sanitizerSlowdown = 4;
#else
constexpr int sanitizerSlowdown = 1;
#endif

// The deadline of a wait for something that is bound to come: it only bounds a hang. A busy machine may take
// many seconds for what an idle one does at once, so no test waits less for what it expects.
constexpr int hangMs = 60000 * sanitizerSlowdown;

// Runs the message loop until the condition holds or the timeout passes; returns the condition.
bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs = hangMs);

// What another process is doing (threads asleep, system calls, timers armed), as the benchmarks read it too.
using processstate::currentSystemCall;
using processstate::findThread;
using processstate::hasNoTimerArmed;
using processstate::isAsleep;
using processstate::sleepsInFutexWithoutDeadline;
using processstate::sleepsInPollWithoutDeadline;
// True when the thread sleeps in poll(), with a deadline or without, not woken yet.
bool sleepsInPoll(const juce::File& thread);
// Runs send on a thread of its own and, once that thread sleeps in poll() (a send waiting for its peer), calls
// ask: true when ask returned while the send still waited. A send that ended first (a thread starved on a busy
// machine) shows nothing, and both are run again until the wait for a hang is over.
bool returnsWhileASendWaits(const std::function<void()>& send, const std::function<void()>& ask);

// Calls make until it gives something (a non-null pointer) or the time passes: a busy X server may turn a
// new connection away for a moment.
template <class Make>
auto madeWithin(Make&& make, int timeoutMs = hangMs) -> decltype(make())
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (auto made = make(); made != nullptr || juce::Time::getMillisecondCounter() >= end)
            return made;
        juce::Thread::sleep(50);
    }
}

// Delivers every message already posted to the message loop.
void drainMessageLoop();

// Delivers every message already posted, then runs the message loop until every timer that falls due within
// delayMs of what those messages started has fired, and delivers what the timers posted: what was set in motion
// before has happened, however busy the machine.
void runMessageLoopPastTimers(int delayMs);

// A new folder in the temporary folder whose name no other process can have taken; the caller deletes it.
juce::File makeUniqueFolder(const juce::String& prefix);

// A fresh temporary folder, deleted again when the object goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const juce::File& get() const { return folder; }
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};
} // namespace testsupport
