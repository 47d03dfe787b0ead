/*
 * Computes a real FFT in numbered pieces, with the scratch buffer carrying the half-finished
 * transform from one call to the next. The constructor fixes the split, fills the twiddle tables
 * and makes the FFTW plans; after that the pieces only read the object, so callers can share the
 * one `for_size` keeps for a size. `forward_piece` and `inverse_piece` turn a piece number into a
 * stage and a batch within it. Each stage reads what the whole stage before it wrote, so a
 * transform needs the same scratch, untouched by others, from its first piece to its last.
 */
#include "StagedFft.h"

#include "FftPlans.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace
{
// out[i] = a[i] * w[i] (or * conj (w[i])) over interleaved complex values.
void twiddle (float* __restrict values, const float* __restrict w, int count, bool conjugate) noexcept
{
    // One table serves both directions: negating the imaginary part turns each w into its inverse,
    // as the backward transform needs.
    const float sign = conjugate ? -1.0f : 1.0f;
    for (int i = 0; i < count; ++i)
    {
        // Both parts are read before either is written, because the product replaces its own
        // input.
        const float re = values[2 * i], im = values[2 * i + 1];
        const float w_re = w[2 * i], w_im = sign * w[2 * i + 1];
        values[2 * i] = re * w_re - im * w_im;
        values[2 * i + 1] = re * w_im + im * w_re;
    }
}

// FFTW takes non-const pointers to pairs of floats, which is the interleaved layout used here. The
// cast drops const, so pass only memory that may really be written, as the callers do with their
// work buffers.
fftwf_complex* as_complex (const float* values) noexcept
{
    return reinterpret_cast<fftwf_complex*> (const_cast<float*> (values));
}
} // namespace

StagedRealFft::StagedRealFft (int size) : points (size), half (size / 2)
{
    // The second test clears the lowest set bit, which leaves zero only for a power of two. The
    // divisions below rely on it to come out exact.
    if (size < 16384 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("StagedRealFft: a power of two from 16384");

    int log_half = 0;
    while ((1 << log_half) < half)
        ++log_half;
    // An odd exponent gives the spare factor of two to the columns. For size 16384, half is 8192 =
    // 2^13, so rows = 2^6 = 64 and columns = 128.
    rows = 1 << (log_half / 2);
    columns = half / rows;
    // Batches of at least two transforms keep every batch's start 16-byte aligned, as planned.
    column_group = std::clamp (elements_per_piece / rows, 2, columns);
    // Exact, as both are powers of two and the group is at most `columns`. For size 16384 a column
    // group is 2048 / 64 = 32, giving 4 batches, and a row group is 2048 / 128 = 16, again giving
    // 4.
    column_batches = columns / column_group;
    row_group = std::clamp (elements_per_piece / columns, 2, rows);
    row_batches = rows / row_group;
    spectrum_pieces = std::max (1, half / (2 * elements_per_piece));
    // The half + 1 bins are divided rounding up, then the span is rounded up to a multiple of 16
    // floats (64 bytes). For half = 8192 and 2 pieces: 8194 / 2 = 4097, rounded to 4112, so the
    // pieces cover [0, 4112) and [4112, 8193). At very large sizes the rounding can leave the last
    // pieces with no bins, and their loops then do nothing.
    spectrum_span = ((half + 1 + spectrum_pieces - 1) / spectrum_pieces + 15) / 16 * 16;

    step_twiddles.allocate (2 * (std::size_t)half);
    for (int column = 0; column < columns; ++column)
        for (int k = 0; k < rows; ++k)
        {
            // Each angle is worked out afresh in double and rounded to float once, so no error
            // builds up along the table.
            const double angle = -2.0 * M_PI * (double)column * (double)k / (double)half;
            const auto at = 2 * ((std::size_t)column * (std::size_t)rows + (std::size_t)k);
            step_twiddles[at] = (float)std::cos (angle);
            step_twiddles[at + 1] = (float)std::sin (angle);
        }
    // One entry more than half, because the forward pass also computes bin half, where w is -1.
    real_twiddles.allocate (2 * ((std::size_t)half + 1));
    for (int k = 0; k <= half; ++k)
    {
        const double angle = -2.0 * M_PI * (double)k / (double)points;
        real_twiddles[2 * (std::size_t)k] = (float)std::cos (angle);
        real_twiddles[2 * (std::size_t)k + 1] = (float)std::sin (angle);
    }

    // Only planned on, never transformed: FFTW_ESTIMATE leaves the array alone. What counts is its
    // alignment and that input and output are the same, since `fftwf_execute_dft` requires both to
    // match the arrays it is given later.
    AlignedBuffer<float> a (work_floats());
    const unsigned flags = FFTW_ESTIMATE;
    for (const int sign : {FFTW_FORWARD, FFTW_BACKWARD})
    {
        // `column_group` transforms of `rows` points, each contiguous (stride 1) and starting
        // `rows` elements after the one before, in place.
        auto column_plan = fftwf_plan_many_dft (1,
                                                &rows,
                                                column_group,
                                                as_complex (a.data()),
                                                nullptr,
                                                1,
                                                rows,
                                                as_complex (a.data()),
                                                nullptr,
                                                1,
                                                rows,
                                                sign,
                                                flags);
        auto row_plan = fftwf_plan_many_dft (1,
                                             &columns,
                                             row_group,
                                             as_complex (a.data()),
                                             nullptr,
                                             1,
                                             columns,
                                             as_complex (a.data()),
                                             nullptr,
                                             1,
                                             columns,
                                             sign,
                                             flags);
        (sign == FFTW_FORWARD ? column_forward : column_backward) = column_plan;
        (sign == FFTW_FORWARD ? row_forward : row_backward) = row_plan;
    }
}

StagedRealFft::~StagedRealFft()
{
    for (auto* plan : {column_forward, column_backward, row_forward, row_backward})
        if (plan != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
}

const StagedRealFft& StagedRealFft::for_size (int size)
{
    static std::map<int, std::unique_ptr<StagedRealFft>> cache;
    // FFTW's planner is not thread-safe, so the lock covers the construction as well as the
    // lookup. The mutex is not recursive: the constructor must not take it again.
    const std::lock_guard<std::mutex> lock (fftw_planner_lock());
    if (auto found = cache.find (size); found != cache.end())
        return *found->second;
    std::unique_ptr<StagedRealFft> made (new StagedRealFft (size));
    // Entries are never removed and each object sits behind its own pointer, so the returned
    // reference stays valid as the map grows. A size the constructor rejects throws before this
    // line and leaves no entry.
    return *cache.emplace (size, std::move (made)).first->second;
}

// `in` and `out` must not overlap: a batch reads from every row of `in` but writes whole rows of
// `out`, which would destroy columns that later batches still have to read.
void StagedRealFft::column_batch (int batch, const float* in, float* out, float* work, bool inverse) const noexcept
{
    // Columns [first, first + column_group) of `in` are gathered into contiguous rows of `work`,
    // transformed there and written, twiddled, to the same rows of `out`.
    const auto first = (std::size_t)batch * (std::size_t)column_group;
    const auto group = (std::size_t)column_group;
    for (std::size_t n = 0; n < (std::size_t)rows; ++n)
    {
        const float* from = in + 2 * (n * (std::size_t)columns + first);
        for (std::size_t j = 0; j < group; ++j)
        {
            work[2 * (j * (std::size_t)rows + n)] = from[2 * j];
            work[2 * (j * (std::size_t)rows + n) + 1] = from[2 * j + 1];
        }
    }
    fftwf_execute_dft (
        static_cast<fftwf_plan> (inverse ? column_backward : column_forward), as_complex (work), as_complex (work));
    float* rows_out = out + 2 * first * (std::size_t)rows;
    std::copy (work, work + 2 * group * (std::size_t)rows, rows_out);
    // The table is laid out by column and then k, like `out`, so the batch's factors are one
    // contiguous slice starting at the same offset as its rows.
    twiddle (rows_out, step_twiddles.data() + 2 * first * (std::size_t)rows, column_group * rows, inverse);
}

void StagedRealFft::row_batch (int batch, const float* in, float* out, float* work, bool inverse) const noexcept
{
    // Entries [first, first + row_group) of every row of `in`, transformed over the rows.
    const auto first = (std::size_t)batch * (std::size_t)row_group;
    const auto group = (std::size_t)row_group;
    for (std::size_t n = 0; n < (std::size_t)columns; ++n)
    {
        const float* from = in + 2 * (n * (std::size_t)rows + first);
        for (std::size_t j = 0; j < group; ++j)
        {
            work[2 * (j * (std::size_t)columns + n)] = from[2 * j];
            work[2 * (j * (std::size_t)columns + n) + 1] = from[2 * j + 1];
        }
    }
    fftwf_execute_dft (
        static_cast<fftwf_plan> (inverse ? row_backward : row_forward), as_complex (work), as_complex (work));
    // Scattering with a stride of `rows` puts result k of transform j at k * rows + j, which is
    // the natural order, so no reordering pass is needed afterwards.
    for (std::size_t k = 0; k < (std::size_t)columns; ++k)
    {
        float* to = out + 2 * (k * (std::size_t)rows + first);
        for (std::size_t j = 0; j < group; ++j)
        {
            to[2 * j] = work[2 * (j * (std::size_t)columns + k)];
            to[2 * j + 1] = work[2 * (j * (std::size_t)columns + k) + 1];
        }
    }
}

void StagedRealFft::forward_piece (int piece, const float* time, float* re, float* im, float* scratch) const noexcept
{
    // The real signal read as half as many complex values: z[n] = x[2n] + i x[2n + 1].
    float* columns_done = scratch;
    // Scratch holds the column results, then the complex spectrum z, each of 2 * half floats, then
    // the work area that every batch overwrites.
    float* z = scratch + 2 * (std::size_t)half;
    float* work = z + 2 * (std::size_t)half;
    if (piece < column_batches)
    {
        // `time` is read only by these first pieces, and `re` and `im` are written only by the
        // spectrum pieces at the end.
        column_batch (piece, time, columns_done, work, false);
        return;
    }
    piece -= column_batches;
    if (piece < row_batches)
    {
        row_batch (piece, columns_done, z, work, false);
        return;
    }
    piece -= row_batches;

    // X[k] = E[k] + w^k O[k], with the spectra of the even and odd samples
    // E[k] = (Z[k] + conj Z[half - k]) / 2 and O[k] = (Z[k] - conj Z[half - k]) / 2i.
    const int first = piece * spectrum_span;
    const int last = std::min (half + 1, first + spectrum_span);
    for (int k = first; k < last; ++k)
    {
        // Z repeats with period half, so bins 0 and half both come from Z[0], which is its own
        // mirror. With Z[0] = a + ib the real parts come out as a + b for bin 0 and a - b for bin
        // half.
        const auto at = 2 * (std::size_t) (k == half ? 0 : k);
        const auto mirror = 2 * (std::size_t) (k == 0 ? 0 : half - k);
        const float a_re = z[at], a_im = z[at + 1];
        const float b_re = z[mirror], b_im = -z[mirror + 1];
        const float e_re = 0.5f * (a_re + b_re), e_im = 0.5f * (a_im + b_im);
        const float o_re = 0.5f * (a_im - b_im), o_im = -0.5f * (a_re - b_re);
        const float w_re = real_twiddles[2 * (std::size_t)k], w_im = real_twiddles[2 * (std::size_t)k + 1];
        re[k] = e_re + w_re * o_re - w_im * o_im;
        im[k] = e_im + w_re * o_im + w_im * o_re;
    }
}

void StagedRealFft::inverse_piece (
    int piece, const float* re, const float* im, float* time, float* scratch) const noexcept
{
    float* columns_done = scratch;
    float* z = scratch + 2 * (std::size_t)half;
    float* work = z + 2 * (std::size_t)half;
    if (piece < spectrum_pieces)
    {
        // Z[k] = E[k] + i O[k] with E[k] = X[k] + conj X[half - k] and
        // O[k] = (X[k] - conj X[half - k]) w^-k: twice the spectra of the even and odd samples,
        // so the result is scaled like an unnormalised real inverse transform.
        const int first = piece * spectrum_span;
        // Stops at half, not half + 1: Z has only half values, and bin half enters as the mirror
        // of k = 0. There X[0] = a + b and X[half] = a - b give Z[0] = 2a + 2ib, the doubling
        // described above.
        const int last = std::min (half, first + spectrum_span);
        for (int k = first; k < last; ++k)
        {
            const float a_re = re[k], a_im = im[k];
            const float b_re = re[half - k], b_im = -im[half - k];
            const float e_re = a_re + b_re, e_im = a_im + b_im;
            const float d_re = a_re - b_re, d_im = a_im - b_im;
            const float w_re = real_twiddles[2 * (std::size_t)k], w_im = -real_twiddles[2 * (std::size_t)k + 1];
            const float o_re = d_re * w_re - d_im * w_im, o_im = d_re * w_im + d_im * w_re;
            z[2 * (std::size_t)k] = e_re - o_im;
            z[2 * (std::size_t)k + 1] = e_im + o_re;
        }
        return;
    }
    piece -= spectrum_pieces;
    if (piece < column_batches)
    {
        column_batch (piece, z, columns_done, work, true);
        return;
    }
    piece -= column_batches;
    // The result, read as reals, is the signal.
    row_batch (piece, columns_done, time, work, true);
}
