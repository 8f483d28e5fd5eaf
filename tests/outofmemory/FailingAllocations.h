#pragma once

#include <cstddef>

// The test binary's own operator new, which can be told to fail: the first allocation of exactly the armed
// size, on any thread, throws std::bad_alloc, as a full memory would make it.
namespace failingallocations
{
void failOnceAt(std::size_t size);
// Whether the armed allocation has failed since it was armed.
bool hasFailed();
} // namespace failingallocations
