#pragma once

#include <semaphore.h>

#include <chrono>
#include <memory>
#include <vector>

namespace midi
{
// Wakes the one thread that waits for a communication task's replies. Waiting and posting enter the kernel only
// when the thread must sleep or be woken: a condition variable's woken waiter takes its mutex back marked as
// contended and enters the kernel once more to release it, for every reply.
class WakeUpSignal
{
public:
    using Clock = std::chrono::steady_clock;

    WakeUpSignal();
    ~WakeUpSignal();

    // Waits for a post; one that came before the wait ends it at once. False when the deadline passed first.
    bool waitUntil(Clock::time_point deadline);

    // Wakes the waiting thread, or ends its next wait at once. Made later while a hand-over is open on this thread;
    // the signal is shared so that it may outlive its owner until then.
    static void post(const std::shared_ptr<WakeUpSignal>& signal);

    // Opened by the port object while it hands a received message to its listeners, under its listener lock: a
    // thread woken there would run at once (as a rule on the same core, before the receiving thread) only to wait
    // for that lock to send its next message, and the receiving thread would have to wake it a second time. The
    // posts asked for meanwhile are made when the outermost hand-over on the thread ends.
    class HandOver
    {
    public:
        HandOver();
        ~HandOver();

        HandOver(const HandOver&) = delete;
        HandOver& operator=(const HandOver&) = delete;

    private:
        friend class WakeUpSignal;
        const bool outermost;
        std::vector<std::shared_ptr<WakeUpSignal>> pending;
    };

    WakeUpSignal(const WakeUpSignal&) = delete;
    WakeUpSignal& operator=(const WakeUpSignal&) = delete;

private:
    void postNow();

    sem_t semaphore;
};
} // namespace midi
