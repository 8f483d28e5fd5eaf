/*
 * Replaces the global single-object operator new and its deletes with malloc and free. It lets a
 * test arm one size so that the next request of exactly that size fails, once.
 */
#include "tests/outofmemory/FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Zero means disarmed.
std::atomic<std::size_t> armedSize{0};
std::atomic<bool> failed{false};

void* allocate(std::size_t size)
{
    // The compare-exchange lets only one of several threads asking for the armed size take the
    // failure; the rest allocate normally.
    if (auto armed = armedSize.load(std::memory_order_relaxed); armed != 0 && armed == size
        && armedSize.compare_exchange_strong(armed, 0))
    {
        failed = true;
        return nullptr;
    }
    // malloc(0) may return null, which would throw; one byte avoids that.
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

namespace failingallocations
{
void failOnceAt(std::size_t size)
{
    // Clearing before arming keeps a failure that happens right after arming from being wiped.
    failed = false;
    armedSize = size;
}

bool hasFailed() { return failed; }
} // namespace failingallocations

// Array and aligned forms stay with the runtime's own; these come in pairs with their deletes below.
void* operator new(std::size_t size)
{
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
