/*
 * Replaces the global heap operators with versions that count the allocations a thread makes while
 * it holds at least one guard. The new operators go through allocate or allocate_aligned, which
 * call note_allocation before they ask for memory. The nesting depth is per thread, but the count
 * is one atomic shared by all threads, so it has to be reset before a guarded stretch and read
 * after it.
 */
#include "AllocationGuard.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// A depth and not a flag, so that leaving an inner guard keeps the outer one in force.
thread_local int guard_depth = 0;
std::atomic<int> guarded_allocations { 0 };

void note_allocation() noexcept
{
    if (guard_depth > 0)
        guarded_allocations.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    note_allocation();
    // A zero-size new must still give a non-null pointer, while malloc (0) may return null.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocate_aligned (std::size_t size, std::align_val_t alignment)
{
    note_allocation();
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 =
    // 128, and 0 bytes become 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

ScopedAllocationGuard::ScopedAllocationGuard() { ++guard_depth; }
ScopedAllocationGuard::~ScopedAllocationGuard() { --guard_depth; }
int ScopedAllocationGuard::allocations_seen() { return guarded_allocations.load(); }
void ScopedAllocationGuard::reset_count() { guarded_allocations = 0; }

// Sanitizer builds bring their own allocator; the guard then counts nothing.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! defined(LOFTMERE_NO_ALLOCATION_HOOKS)
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate_aligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate_aligned (size, a); }
// Memory from malloc and from aligned_alloc both goes back through free, so the forms of delete
// can share one body.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
