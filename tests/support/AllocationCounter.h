#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
// The test binaries replace the global operator new/delete and malloc/calloc/realloc to do so.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    // Allocations (new, new[], malloc, calloc, realloc, aligned new) counted so far by this scope.
    size_t allocations() const noexcept;

private:
    size_t startCount;
    bool wasCounting;
};
