#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

// A fixed-size, zero-initialised array aligned for SIMD and FFTW, for the engine's spectra
// and signal buffers. Allocates only in `allocate`; never on the audio thread.
//
// Every page is resident once `allocate` returns, so the audio thread never meets a first touch.
// Buffers of 64 KiB and more come straight from the kernel with their pages filled in by one
// call, which costs a fraction of touching them one page fault at a time (several milliseconds
// per instance for the engine's delay lines and rings).
//
// `reserve` sets a buffer up without making its pages resident: it costs address space only,
// until `make_resident` (on a non-audio thread) fills them in. Until then nobody may touch it.
template <typename T> class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 64;

    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t count) { allocate (count); }
    ~AlignedBuffer() { release(); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    void allocate (std::size_t count) { set_up (count, true); }

    // A zeroed buffer whose large pages are not resident yet (small buffers are, as `allocate`
    // makes them).
    void reserve (std::size_t count) { set_up (count, false); }

    // Non-audio threads: makes every page of a reserved buffer resident (zeroed, as reserved).
    void make_resident() noexcept
    {
        if (mapped_bytes == 0)
            return;
#ifdef MADV_POPULATE_WRITE
        if (madvise (items, mapped_bytes, MADV_POPULATE_WRITE) == 0)
            return;
#endif
        // Older kernels: one write per page faults each in.
        auto* bytes = reinterpret_cast<volatile unsigned char*> (items);
        for (std::size_t at = 0; at < mapped_bytes; at += page)
            bytes[at] = 0;
    }

    void clear() noexcept
    {
        if (items != nullptr)
            std::memset (static_cast<void*> (items), 0, length * sizeof (T));
    }

    T* data() noexcept { return items; }
    const T* data() const noexcept { return items; }
    std::size_t size() const noexcept { return length; }
    std::size_t bytes() const noexcept { return length * sizeof (T); }
    T& operator[] (std::size_t i) noexcept { return items[i]; }
    const T& operator[] (std::size_t i) const noexcept { return items[i]; }

private:
    static constexpr std::size_t mapped_from = std::size_t (64) << 10;
    static constexpr std::size_t page = 4096;

    static std::size_t round_up (std::size_t n, std::size_t step) noexcept { return (n + step - 1) / step * step; }

    void set_up (std::size_t count, bool resident)
    {
        release();
        if (count == 0)
            return;
        const auto bytes = (count * sizeof (T) + alignment - 1) / alignment * alignment;
        if (bytes >= mapped_from)
        {
            items = static_cast<T*> (map_pages (bytes, resident));
            mapped_bytes = round_up (bytes, page);
        }
        else
        {
            items = static_cast<T*> (std::aligned_alloc (alignment, bytes));
            if (items == nullptr)
                throw std::bad_alloc();
            std::memset (static_cast<void*> (items), 0, bytes);
        }
        length = count;
    }

    // Zeroed pages; when `resident`, the kernel fills them all in in one call.
    static void* map_pages (std::size_t bytes, bool resident)
    {
#ifdef MAP_POPULATE
        const int populate = resident ? MAP_POPULATE : 0;
#else
        const int populate = 0;
#endif
        const auto length = round_up (bytes, page);
        void* pages = mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
#ifndef MAP_POPULATE
        // Systems without MAP_POPULATE (macOS): one write per page faults each in.
        if (resident)
            for (std::size_t at = 0; at < length; at += page)
                static_cast<volatile unsigned char*> (pages)[at] = 0;
#endif
        return pages;
    }

    void release() noexcept
    {
        if (mapped_bytes != 0)
            munmap (items, mapped_bytes);
        else
            std::free (items);
        items = nullptr;
        length = 0;
        mapped_bytes = 0;
    }

    T* items = nullptr;
    std::size_t length = 0;
    std::size_t mapped_bytes = 0; // nonzero: `items` is a mapping of this many bytes
};
