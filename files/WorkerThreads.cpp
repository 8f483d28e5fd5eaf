#include "files/WorkerThreads.h"

#include "platform/system/UsableCores.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace workerThreads
{
namespace
{
thread_local bool insideTask = false;

// Runs the task as a worker and keeps what it throws for the calling thread: an exception that left a
// thread's function would end the program.
void runKeepingException(const std::function<void(int)>& task, int worker, std::exception_ptr& thrown) noexcept
{
    insideTask = true;
    try
    {
        task(worker);
    }
    catch (...)
    {
        thrown = std::current_exception();
    }
    insideTask = false;
}
} // namespace

int countFor(size_t work, size_t workEach, int maximum)
{
    const auto cores = platform::usableCoreCount();
    const auto worth = std::max<size_t>(1, work / std::max<size_t>(1, workEach));
    return (int) std::min<size_t>(worth, (size_t) std::max(1, std::min(maximum, cores)));
}

void run(int count, const std::function<void(int worker)>& task)
{
    if (insideTask || count <= 1)
    {
        task(0);
        return;
    }
    std::vector<std::exception_ptr> thrown((size_t) count);
    std::vector<std::thread> helpers;
    helpers.reserve((size_t) count - 1);
    while ((int) helpers.size() + 1 < count)
    {
        const int worker = (int) helpers.size() + 1;
        try
        {
            helpers.emplace_back(runKeepingException, std::cref(task), worker, std::ref(thrown[(size_t) worker]));
        }
        catch (const std::system_error&)
        {
            break; // the work is shared by fewer threads
        }
        catch (const std::bad_alloc&)
        {
            break;
        }
    }
    runKeepingException(task, 0, thrown[0]);
    for (auto& helper : helpers)
        helper.join();
    for (const auto& exception : thrown)
        if (exception)
            std::rethrow_exception(exception);
}
} // namespace workerThreads
