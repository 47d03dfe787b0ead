#pragma once

#include "AlignedBuffer.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// A real transform of `size` points (a power of two, 16384 or more) cut into pieces of similar,
// small cost, so that the transforms of the engine's largest partition levels can be spread
// over many ticks like their multiply-adds. The complex transform of size / 2 points that
// carries the real one is split in the four-step way (size / 2 = rows * columns): batches of
// transforms over the columns, a twiddle, batches of transforms over the rows, each batch a
// piece, then a piece-wise pass that turns the complex result into the real spectrum (and back
// for the inverse).
//
// Conventions match RealFftPlan: the forward transform gives bins 0 ... size / 2, unnormalised;
// the inverse gives size times the signal. Spectra are kept as separate real and imaginary
// arrays, as the engine's delay lines hold them.
//
// Threads: `for_size` from non-audio threads; the pieces from any thread, each call with its own
// scratch of `scratch_floats()` floats (64-byte aligned).
class StagedRealFft
{
public:
    static const StagedRealFft& for_size (int size);

    int size() const noexcept { return points; }
    int forward_pieces() const noexcept { return column_batches + row_batches + spectrum_pieces; }
    int inverse_pieces() const noexcept { return spectrum_pieces + column_batches + row_batches; }
    std::size_t scratch_floats() const noexcept { return 2 * (std::size_t)points + work_floats(); }

    // Pieces 0 ... forward_pieces() - 1, in order, transform `time` (size reals, 64-byte aligned,
    // left unchanged) into bins [0, size / 2] of `re` and `im`.
    void forward_piece (int piece, const float* time, float* re, float* im, float* scratch) const noexcept;
    // Pieces 0 ... inverse_pieces() - 1, in order, transform bins [0, size / 2] of `re` and `im`
    // (left unchanged) into `time` (size reals, 64-byte aligned).
    void inverse_piece (int piece, const float* re, const float* im, float* time, float* scratch) const noexcept;

    StagedRealFft (const StagedRealFft&) = delete;
    StagedRealFft& operator= (const StagedRealFft&) = delete;
    ~StagedRealFft();

private:
    explicit StagedRealFft (int size);

    // Complex elements each batch of small transforms covers.
    static constexpr int elements_per_piece = 2048;

    // One batch of small transforms, gathered into `work` so each runs over contiguous memory.
    void column_batch (int batch, const float* in, float* out, float* work, bool inverse) const noexcept;
    void row_batch (int batch, const float* in, float* out, float* work, bool inverse) const noexcept;
    std::size_t work_floats() const noexcept
    {
        return 2 * (std::size_t)std::max (column_group * rows, row_group * columns);
    }

    int points = 0;
    int half = 0;    // size / 2: the complex transform's length
    int rows = 0;    // transforms of `rows` points over the columns...
    int columns = 0; // ...and of `columns` points over the rows: half = rows * columns
    int column_group = 0, column_batches = 0;
    int row_group = 0, row_batches = 0;
    int spectrum_pieces = 0, spectrum_span = 0;

    // Interleaved complex: w_half^(column * k) laid out like the intermediate result, and
    // w_size^k for k in [0, half].
    AlignedBuffer<float> step_twiddles;
    AlignedBuffer<float> real_twiddles;

    // fftwf_plans: a batch over the columns and one over the rows, forward and backward.
    void* column_forward = nullptr;
    void* column_backward = nullptr;
    void* row_forward = nullptr;
    void* row_backward = nullptr;
};
