#include "midi/MidiMessageQueue.h"

#include <utility>

namespace midi
{
void MidiMessageQueue::push(const uint8_t* bytes, size_t count)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back({Message(bytes, bytes + count), Clock::now()});
        bytesQueued += count;
        while (messages.size() > 1 && (messages.size() > maxMessages || bytesQueued > maxBytes))
        {
            bytesQueued -= messages.front().bytes.size();
            messages.pop_front();
        }
        wake = std::exchange(waiting, false);
    }
    if (wake)
        WakeUpSignal::post(arrived);
}

bool MidiMessageQueue::popUntil(Message& message, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        // What is queued comes first, even when this thread comes late; a message from after the
        // deadline is left for the next wait.
        if (!messages.empty())
        {
            if (messages.front().arrival > deadline)
                return false;
            message = std::move(messages.front().bytes);
            bytesQueued -= message.size();
            messages.pop_front();
            return true;
        }
        if (interrupted || Clock::now() >= deadline)
            return false;
        // A wake-up that finds nothing new (one left over from a wait that had already timed out) only
        // brings the thread back here.
        waiting = true;
        guard.unlock();
        arrived->waitUntil(deadline);
        guard.lock();
        waiting = false;
    }
}

void MidiMessageQueue::interrupt()
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        interrupted = true;
        wake = std::exchange(waiting, false);
    }
    if (wake)
        WakeUpSignal::post(arrived);
}

void MidiMessageQueue::clearInterrupt()
{
    std::lock_guard<std::mutex> guard(lock);
    interrupted = false;
}

bool MidiMessageQueue::isEmpty() const
{
    std::lock_guard<std::mutex> guard(lock);
    return messages.empty();
}

size_t MidiMessageQueue::size() const
{
    std::lock_guard<std::mutex> guard(lock);
    return messages.size();
}

void MidiMessageQueue::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    messages.clear();
    bytesQueued = 0;
}
} // namespace midi
