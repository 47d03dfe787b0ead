#pragma once

// Fails the running test when the current thread allocates from the heap inside the scope.
// Used around processing and response swaps, which must never allocate on the audio thread.
class ScopedAllocationGuard
{
public:
    ScopedAllocationGuard();
    ~ScopedAllocationGuard();

    ScopedAllocationGuard (const ScopedAllocationGuard&) = delete;
    ScopedAllocationGuard& operator= (const ScopedAllocationGuard&) = delete;

    // Heap allocations made by this thread while a guard was active, since the last reset.
    static int allocations_seen();
    static void reset_count();
};
