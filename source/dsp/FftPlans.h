#pragma once

#include <mutex>

// Shared FFTW plans for the real transforms the engine uses (sizes 2 * block of each level).
// FFTW's planner is not thread-safe, so plans are made once per process under a lock and then
// only executed (with the new-array functions, which are thread-safe) from any thread.
//
// Threads: `for_size` from non-audio threads (prepare, derivation); the transforms from any
// thread. Buffers passed in must be 64-byte aligned, like the AlignedBuffer the engine uses.

// FFTW's planner is shared by every plan the engine makes; hold this while planning.
std::mutex& fftw_planner_lock();

struct RealFftPlan
{
    int size = 0;
    void* forward = nullptr; // fftwf_plan: `size` reals -> size / 2 + 1 interleaved complex
    void* inverse = nullptr; // fftwf_plan: size / 2 + 1 complex -> `size` reals, unnormalised

    void transform (float* time, float* complex_out) const noexcept;
    // Destroys `complex_in`.
    void inverse_transform (float* complex_in, float* time_out) const noexcept;

    static const RealFftPlan& for_size (int size);
};
