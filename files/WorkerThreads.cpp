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
// Runs the task and keeps what it throws for the calling thread: an exception that left a thread's
// function would end the program.
void runKeepingException(const std::function<void()>& task, std::exception_ptr& thrown) noexcept
{
    try
    {
        task();
    }
    catch (...)
    {
        thrown = std::current_exception();
    }
}
} // namespace

int countFor(size_t work, int maximum)
{
    const auto cores = platform::usableCoreCount();
    return (int) std::min<size_t>(std::max<size_t>(1, work), (size_t) std::max(1, std::min(maximum, cores)));
}

void run(int count, const std::function<void()>& task)
{
    if (count <= 1)
    {
        task();
        return;
    }
    std::vector<std::exception_ptr> thrown((size_t) count);
    std::vector<std::thread> helpers;
    helpers.reserve((size_t) count - 1);
    while ((int) helpers.size() + 1 < count)
    {
        auto& helperThrown = thrown[helpers.size() + 1];
        try
        {
            helpers.emplace_back(runKeepingException, std::cref(task), std::ref(helperThrown));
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
    runKeepingException(task, thrown[0]);
    for (auto& helper : helpers)
        helper.join();
    for (const auto& exception : thrown)
        if (exception)
            std::rethrow_exception(exception);
}
} // namespace workerThreads
