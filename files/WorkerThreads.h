#pragma once

#include <cstddef>
#include <functional>

// A few threads that share one task for a moment, such as the files of a folder. Each runs the task
// once; the task takes its pieces of work from a shared counter until none are left.
namespace workerThreads
{
// How many threads are worth it for this many pieces of work: at least one, at most one a piece, maximum
// and the cores this process may use.
int countFor(size_t work, int maximum);

// Runs the task on count threads at once, the calling thread among them, and returns when every one has
// returned. Fewer threads run when the system gives no more. What a task throws comes back to the caller:
// once every thread has returned, run rethrows it (the calling thread's own first, then that of the
// thread started first).
void run(int count, const std::function<void()>& task);
} // namespace workerThreads
