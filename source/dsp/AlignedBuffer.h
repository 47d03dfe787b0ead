#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// A fixed-size, zero-initialised array aligned for SIMD and FFTW, for the engine's spectra
// and signal buffers. Allocates only in `allocate`; never on the audio thread.
template <typename T> class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 64;

    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t count) { allocate (count); }
    ~AlignedBuffer() { std::free (items); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    void allocate (std::size_t count)
    {
        std::free (items);
        items = nullptr;
        length = count;
        if (count == 0)
            return;
        const auto bytes = (count * sizeof (T) + alignment - 1) / alignment * alignment;
        items = static_cast<T*> (std::aligned_alloc (alignment, bytes));
        if (items == nullptr)
            throw std::bad_alloc();
        std::memset (static_cast<void*> (items), 0, bytes);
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
    T* items = nullptr;
    std::size_t length = 0;
};
