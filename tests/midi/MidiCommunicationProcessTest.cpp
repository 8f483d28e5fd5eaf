/*
 * Tests the lookup of texts for communication result codes, and how a MidiCommunicationProcess
 * passes its progress and messages to observers. A minimal process subclass and an observer that
 * counts calls let each test call setters on the test thread, then run the message loop and check
 * what arrived. Progress reaches observers only on a new whole percent, at most about once per
 * progressPostIntervalMs, and a catch-up timer delivers the last value. Cancellation is read from
 * whatever thread is assigned to communicationThread.
 */
#include "TransferTestSupport.h"
#include "midi/LocalisedText.h"
#include "midi/MidiCommunicationProcess.h"
#include "settings/CJQZResource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Gives the abstract base fixed answers so it can be constructed: execute returns 0 and isSuccess
// accepts only 0.
class FixedProcess : public midi::MidiCommunicationProcess
{
public:
    int execute() override { return 0; }
    bool isSuccess(int result) override { return result == 0; }
    juce::String getTitle() override { return "title"; }
    bool isCancellable() override { return true; }
};

struct CountingObserver : midi::MidiCommunicationProcessObserver
{
    // With no process given, seen stays -1 and only calls is counted.
    explicit CountingObserver(const midi::MidiCommunicationProcess* watched = nullptr) : process(watched) {}
    void processStateChanged() override
    {
        ++calls;
        if (process != nullptr)
            seen = process->getProgress();
    }
    const midi::MidiCommunicationProcess* process;
    int calls = 0;
    float seen = -1.0f;
};

// Delivers what the process has posted and lets its catch-up timer fire: what would have reached the
// observers has reached them.
void deliverUpdates()
{
    testsupport::runMessageLoopPastTimers(midi::MidiCommunicationProcess::progressCatchUpMs);
}

// Waits in 5 ms steps until asked to exit, so its exit flag can be set and read while it still
// runs.
class IdleThread : public juce::Thread
{
public:
    IdleThread() : juce::Thread("idle") {}
    void run() override
    {
        while (!threadShouldExit())
            wait(5);
    }
};
} // namespace

TEST(CommunicationResultTexts, KeysOfEveryCode)
{
    // The row index is the result code, column 0 is the message key and column 1 the detail key.
    // Code 1 uses the same key for both, which the check after the loop confirms through the
    // texts.
    const char* keys[10][2] = {
        {"MidiCommunicationNoError", "MidiCommunicationNoErrorDetail"},
        {"MidiCommunicationCanceled", "MidiCommunicationCanceled"},
        {"MidiCommunicationErrorFailedToOpenDialog", "MidiCommunicationErrorFailedToOpenDialogDetail"},
        {"MidiCommunicationErrorTimeout", "MidiCommunicationErrorTimeoutDetail"},
        {"MidiCommunicationErrorTargetDevice", "MidiCommunicationErrorTargetDeviceDetail"},
        {"MidiCommunicationErrorReceiveNakOnReceive", "MidiCommunicationErrorReceiveNakOnReceiveDetail"},
        {"MidiCommunicationErrorReceiveNakOnWrite", "MidiCommunicationErrorReceiveNakOnWriteDetail"},
        {"MidiCommunicationErrorReceiveWriteError", "MidiCommunicationErrorReceiveWriteErrorDetail"},
        {"MidiCommunicationErrorMessageBroken", "MidiCommunicationErrorMessageBrokenDetail"},
        {"MidiCommunicationErrorReceiveUserCommErr", "MidiCommunicationErrorReceiveUserCommErrDetail"},
    };
    // The resource singleton is created before any localised text is looked up.
    CJQZResource::getInstance();
    for (int code = 0; code < 10; ++code)
    {
        EXPECT_FALSE(getCommunicationErrorMessage(code).isEmpty()) << code;
        EXPECT_EQ(midi::getCommunicationErrorMessageKey(code), keys[code][0]);
        EXPECT_EQ(midi::getCommunicationErrorDetailKey(code), keys[code][1]);
        EXPECT_EQ(getCommunicationErrorMessage(code), midi::localisedText(keys[code][0]));
        EXPECT_EQ(getCommunicationErrorDetail(code), midi::localisedText(keys[code][1]));
    }
    EXPECT_EQ(getCommunicationErrorDetail(1), getCommunicationErrorMessage(1));
}

TEST(CommunicationResultTexts, CodesOutOfRangeHaveNoText)
{
    // These values are just below, just past and far past the valid range 0..9.
    for (int code : {-1, 10, 1000})
    {
        EXPECT_EQ(getCommunicationErrorMessage(code), "");
        EXPECT_EQ(getCommunicationErrorDetail(code), "");
    }
}

TEST(MidiCommunicationProcess, ChangesReachObserversOnceOnTheMessageThread)
{
    FixedProcess process;
    CountingObserver observer;
    process.addListener(&observer);
    EXPECT_FLOAT_EQ(process.getProgress(), 0.0f);
    EXPECT_EQ(process.getStatusMessage(), "");

    process.setProgress(0.25f);
    process.setStatusMessage("status");
    process.setDetailMessage("detail");
    // Setters only post. Nothing is called until the loop runs, and then the three changes arrive
    // as a single call.
    EXPECT_EQ(observer.calls, 0);
    testsupport::drainMessageLoop();
    EXPECT_EQ(observer.calls, 1);
    EXPECT_FLOAT_EQ(process.getProgress(), 0.25f);
    EXPECT_EQ(process.getStatusMessage(), "status");
    EXPECT_EQ(process.getDetailMessage(), "detail");
    process.removeListener(&observer);
}

// A Receive Library moves the progress 514 times; the dialog shows whole percents, so only a new percent
// wakes the message thread.
TEST(MidiCommunicationProcess, ProgressWithinOnePercentCallsNobody)
{
    FixedProcess process;
    CountingObserver observer(&process);
    process.addListener(&observer);
    // 0.004 is still within 0 whole percent, so nothing is posted even after the catch-up timer.
    // getProgress still returns the new value at once.
    process.setProgress(0.004f);
    deliverUpdates();
    EXPECT_EQ(observer.calls, 0);
    EXPECT_FLOAT_EQ(process.getProgress(), 0.004f);

    // Entering the next percent wakes the observer once. The further values in that percent add no
    // call, yet that one call sees the last value, 0.014.
    for (const float fraction : {0.006f, 0.010f, 0.014f})
        process.setProgress(fraction);
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return observer.calls > 0; }));
    deliverUpdates();
    EXPECT_EQ(observer.calls, 1);
    EXPECT_FLOAT_EQ(observer.seen, 0.014f);
    process.removeListener(&observer);
}

// New percents in quick succession wake the message thread a few times a second, and the last one always
// reaches the observers, also when nothing follows it (an instrument that stops answering).
TEST(MidiCommunicationProcess, QuickPercentsAreCoalescedAndTheLastIsShown)
{
    FixedProcess process;
    CountingObserver observer(&process);
    process.addListener(&observer);
    const auto start = juce::Time::getMillisecondCounter();
    for (int step = 1; step <= 100; ++step)
        process.setProgress((float) step / 100.0f);
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    // Nothing follows 1.0. If throttling held it back, only the catch-up timer can deliver it.
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return observer.seen == 1.0f; }));
    EXPECT_GE(observer.calls, 1);
    // Allows one post per progressPostIntervalMs of setter time, plus two for the first post and
    // the catch-up. For example, elapsed 0 ms allows at most 2 calls.
    EXPECT_LE(observer.calls, 2 + (int) (elapsed / midi::MidiCommunicationProcess::progressPostIntervalMs));

    // Quiet afterwards: the catch-up runs once per call and stops when nothing is left to show.
    const int calls = observer.calls;
    deliverUpdates();
    EXPECT_EQ(observer.calls, calls);

    // After the quiet period, a new percent gives exactly one more call.
    process.setProgress(0.5f);
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return observer.calls > calls; }));
    deliverUpdates();
    EXPECT_EQ(observer.calls, calls + 1);
    EXPECT_EQ(observer.seen, 0.5f);
    process.removeListener(&observer);
}

TEST(MidiCommunicationProcess, NoObserverCallAfterTheProcessIsGone)
{
    CountingObserver observer;
    {
        FixedProcess process;
        process.addListener(&observer);
        // The process is destroyed with an update still posted, so draining the loop afterwards
        // must reach no observer.
        process.setProgress(0.5f);
    }
    testsupport::drainMessageLoop();
    EXPECT_EQ(observer.calls, 0);
}

TEST(MidiCommunicationProcess, CancelIsTheRunningThreadsExitRequest)
{
    FixedProcess process;
    EXPECT_FALSE(process.isCancelRequested());
    IdleThread thread;
    // isCancelRequested follows this thread's exit flag. It is false while the thread runs and
    // true as soon as the exit is signalled, before the thread has stopped.
    process.communicationThread = &thread;
    thread.startThread();
    EXPECT_FALSE(process.isCancelRequested());
    thread.signalThreadShouldExit();
    EXPECT_TRUE(process.isCancelRequested());
    // Waits up to 2000 ms. IdleThread sees the flag within about 5 ms.
    thread.stopThread(2000);
}
