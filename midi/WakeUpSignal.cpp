/*
 * Wakes a thread sleeping on a POSIX semaphore. A post made while a HandOver is open on the
 * posting thread is held, once per signal, and sent when the outermost HandOver ends.
 */
#include "midi/WakeUpSignal.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace midi
{
namespace
{
thread_local WakeUpSignal::HandOver* openHandOver = nullptr;
}

WakeUpSignal::WakeUpSignal()
{
    sem_init(&semaphore, 0, 0);
}

WakeUpSignal::~WakeUpSignal()
{
    sem_destroy(&semaphore);
}

bool WakeUpSignal::waitUntil(Clock::time_point deadline)
{
    // The steady clock is CLOCK_MONOTONIC.
    const auto sinceStart = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec until{};
    // For a deadline 2.5 s after the clock's epoch, sinceStart is 2500000000: tv_sec 2, tv_nsec
    // 500000000.
    until.tv_sec = (time_t) (sinceStart / 1000000000);
    until.tv_nsec = (long) (sinceStart % 1000000000);
    for (;;)
    {
        if (sem_clockwait(&semaphore, CLOCK_MONOTONIC, &until) == 0)
            return true;
        // An interruption does not end the wait: the same absolute deadline is waited on again; a
        // timeout gives false.
        if (errno != EINTR)
            return false;
    }
}

void WakeUpSignal::postNow()
{
    sem_post(&semaphore);
}

void WakeUpSignal::post(const std::shared_ptr<WakeUpSignal>& signal)
{
    auto* handOver = openHandOver;
    if (handOver == nullptr)
    {
        signal->postNow();
        return;
    }
    // A queue that gets two messages in one hand-over has one thread to wake.
    if (std::find(handOver->pending.begin(), handOver->pending.end(), signal) == handOver->pending.end())
        handOver->pending.push_back(signal);
}

WakeUpSignal::HandOver::HandOver() : outermost(openHandOver == nullptr)
{
    if (outermost)
        openHandOver = this;
}

WakeUpSignal::HandOver::~HandOver()
{
    if (!outermost)
        return;
    openHandOver = nullptr;
    for (const auto& signal : pending)
        signal->postNow();
}
} // namespace midi
