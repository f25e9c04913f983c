/*
 * Counts heap allocations per thread by replacing the C and C++ allocation functions with wrappers
 * that bump a thread-local counter and then forward to glibc's internal __libc_* routines. A
 * ScopedAllocationCount turns counting on for its thread and restores the earlier flag when it is
 * destroyed, so scopes can nest. allocations() reports how far the shared count has moved since
 * construction. Releases are forwarded without being counted.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// Both are per thread, so allocations made on other threads never reach a scope's count.
thread_local bool counting = false;
thread_local size_t count = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++count;
}
} // namespace

// The running count is recorded, not reset, so an enclosing scope still sees everything an inner
// scope counted.
ScopedAllocationCount::ScopedAllocationCount() noexcept : startCount (count), wasCounting (counting)
{
    counting = true;
}

// The flag is restored rather than cleared, so leaving an inner scope keeps an outer scope
// counting.
ScopedAllocationCount::~ScopedAllocationCount() { counting = wasCounting; }

size_t ScopedAllocationCount::allocations() const noexcept { return count - startCount; }

// AddressSanitizer and ThreadSanitizer must own the allocation functions (ASan to check them,
// TSan crashes at start-up when they are replaced): their builds replace nothing and count nothing,
// and the real-time tests skip their allocation checks there.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)

// C allocation functions: glibc lets the executable replace them.
extern "C" {
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

// Releases are not counted; memory from any __libc_* allocator goes back through __libc_free.
void free (void* p) { __libc_free (p); }
}

// C++ allocation functions.
namespace
{
void* allocateOrThrow (size_t size)
{
    noteAllocation();
    // A zero-size request still asks for one byte, so each new returns a distinct non-null
    // pointer, as C++ requires.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t align)
{
    noteAllocation();
    // __libc_memalign takes the alignment first; its memory is released by the same __libc_free as
    // plain allocations.
    if (void* p = __libc_memalign (static_cast<size_t> (align), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
// The nothrow forms count too, but they return whatever __libc_malloc gives, null included,
// instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Every delete form, sized or aligned, ignores its extra arguments and hands the pointer to
// __libc_free.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { __libc_free (p); }

#endif
