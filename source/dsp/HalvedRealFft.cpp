/*
 * Computes a real transform and its inverse from two half-size transforms joined by a twiddle
 * pass. for_size builds one object per size under a lock; the passes then only read it and work on
 * the caller's buffers. Going forward, both forward_half calls must finish before combine; going
 * back, split must run before either inverse_half. The two halves touch separate parts of the
 * buffers, so their order doesn't matter. The joining loops exist in a plain form and, where the
 * build allows, an AVX2 form picked at startup.
 */
#include "HalvedRealFft.h"

#include "CpuFeatures.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

HalvedRealFft::HalvedRealFft (int size) : points (size), quarter (size / 4)
{
    // A power of two shares no bits with the number below it: 8 & 7 is 0, but 12 & 11 is 8 and
    // throws. The stride set next is rounded up to 16 floats, 64 bytes, so the second spectrum is
    // as aligned as the first: size 64 needs 34 floats a half and gets 48.
    if (size < 8 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("HalvedRealFft: a power of two from 8");
    // Each half's spectrum has size / 4 + 1 complex bins.
    half_stride = ((std::size_t)size / 2 + 2 + 15) / 16 * 16;
    plan = &RealFftPlan::for_size (size / 2);
    // Both k = 0 and k = quarter are stored, hence the extra pair. For size 8 the pairs are (1,
    // 0), (0.7071, -0.7071) and (0, -1).
    twiddles.allocate (2 * ((std::size_t)quarter + 1));
    for (int k = 0; k <= quarter; ++k)
    {
        // Exact at a quarter turn, where both halves' bins land on the same bin of the whole.
        const double angle = -2.0 * M_PI * (double)k / (double)size;
        // std::cos of the rounded quarter turn gives about 6e-17 rather than 0, which would leak a
        // trace of the odd half into the real part of the middle bin.
        twiddles[2 * (std::size_t)k] = k == quarter ? 0.0f : (float)std::cos (angle);
        twiddles[2 * (std::size_t)k + 1] = k == quarter ? -1.0f : (float)std::sin (angle);
    }
}

const HalvedRealFft& HalvedRealFft::for_size (int size)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<HalvedRealFft>> cache;
    // Held through construction so two threads can't build the same size twice. The constructor
    // takes the FFTW planner lock inside this one, so code holding that lock must not call this
    // method.
    const std::lock_guard<std::mutex> hold (lock);
    if (auto found = cache.find (size); found != cache.end())
        return *found->second;
    std::unique_ptr<HalvedRealFft> made (new HalvedRealFft (size));
    return *cache.emplace (size, std::move (made)).first->second;
}

void HalvedRealFft::forward_half (int which, float* time, float* spectra) const noexcept
{
    plan->transform (time + (std::size_t)which * (std::size_t)(points / 2), spectra + (std::size_t)which * half_stride);
}

namespace
{
// The combining pass and its inverse over separate loops in ascending and descending bins, so
// that they vectorise. `twiddles` interleaved, `last` = size / 2, `quarter` = size / 4.
#define LOFTMERE_HALVED_PASSES(combine_name, split_name, attributes)                                                  \
    attributes void combine_name (const float* __restrict even,                                                       \
                                  const float* __restrict odd,                                                        \
                                  const float* __restrict twiddles,                                                   \
                                  float* __restrict re,                                                               \
                                  float* __restrict im,                                                               \
                                  int quarter) noexcept                                                               \
    {                                                                                                                 \
        const int last = 2 * quarter;                                                                                 \
        for (int k = 0; k <= quarter; ++k)                                                                            \
        {                                                                                                             \
            const float t_re = twiddles[2 * k] * odd[2 * k] - twiddles[2 * k + 1] * odd[2 * k + 1];                   \
            const float t_im = twiddles[2 * k] * odd[2 * k + 1] + twiddles[2 * k + 1] * odd[2 * k];                   \
            re[k] = even[2 * k] + t_re;                                                                               \
            im[k] = even[2 * k + 1] + t_im;                                                                           \
        }                                                                                                             \
        for (int j = quarter + 1; j <= last; ++j)                                                                     \
        {                                                                                                             \
            const int k = last - j;                                                                                   \
            const float t_re = twiddles[2 * k] * odd[2 * k] - twiddles[2 * k + 1] * odd[2 * k + 1];                   \
            const float t_im = twiddles[2 * k] * odd[2 * k + 1] + twiddles[2 * k + 1] * odd[2 * k];                   \
            re[j] = even[2 * k] - t_re;                                                                               \
            im[j] = t_im - even[2 * k + 1];                                                                           \
        }                                                                                                             \
    }                                                                                                                 \
                                                                                                                      \
    attributes void split_name (const float* __restrict re,                                                           \
                                const float* __restrict im,                                                           \
                                const float* __restrict twiddles,                                                     \
                                float* __restrict even,                                                               \
                                float* __restrict odd,                                                                \
                                int quarter) noexcept                                                                 \
    {                                                                                                                 \
        const int last = 2 * quarter;                                                                                 \
        for (int k = 0; k <= quarter; ++k)                                                                            \
        {                                                                                                             \
            const float b_re = re[last - k], b_im = -im[last - k];                                                    \
            const float d_re = re[k] - b_re, d_im = im[k] - b_im;                                                     \
            even[2 * k] = re[k] + b_re;                                                                               \
            even[2 * k + 1] = im[k] + b_im;                                                                           \
            odd[2 * k] = d_re * twiddles[2 * k] + d_im * twiddles[2 * k + 1];                                         \
            odd[2 * k + 1] = d_im * twiddles[2 * k] - d_re * twiddles[2 * k + 1];                                     \
        }                                                                                                             \
    }

using Combine = void (*) (const float*, const float*, const float*, float*, float*, int) noexcept;
using Split = void (*) (const float*, const float*, const float*, float*, float*, int) noexcept;

// The empty argument leaves these functions without target attributes, so this pair is compiled in
// every build. __restrict in both passes promises the compiler that the arrays written don't
// overlap the others, so no caller may work in place.
LOFTMERE_HALVED_PASSES (combine_plain, split_plain, )
#if LOFTMERE_HAS_AVX2_BUILDS
LOFTMERE_HALVED_PASSES (combine_avx2, split_avx2, LOFTMERE_AVX2)
const bool use_avx2 = cpu_has_avx2_fma();
// Objects at namespace scope in one file are initialised in order of definition, so use_avx2 must
// stay above the two pointers that read it.
const Combine combine_pass = use_avx2 ? combine_avx2 : combine_plain;
const Split split_pass = use_avx2 ? split_avx2 : split_plain;
#else
const Combine combine_pass = combine_plain;
const Split split_pass = split_plain;
#endif
} // namespace

// `re` and `im` need size / 2 + 1 floats each. For size 8 the first loop writes bins 0 to 2 and
// the second bins 3 and 4 from k = 1 and 0, so the middle bin is written once. Eight samples of 1
// give E[0] = O[0] = 4, hence X[0] = 8 and X[4] = 0.
void HalvedRealFft::combine (const float* spectra, float* re, float* im) const noexcept
{
    // X[k] = E[k] + w^k O[k] and X[size/2 - k] = conj (E[k] - w^k O[k]), for k in [0, size/4]:
    // the even samples' spectrum E, the odd ones' O, w = exp (-2 pi i / size).
    combine_pass (spectra, spectra + half_stride, twiddles.data(), re, im, quarter);
}

// Bins are read from both ends at once, so the whole spectrum must be ready. With X[0] = 8 and the
// other bins 0, E[0] and O[0] both come out as 8, twice their forward value, and each size 4
// inverse gives four samples of 8: size times the original 1.
void HalvedRealFft::split (const float* re, const float* im, float* spectra) const noexcept
{
    // The combining pass undone, times two: E[k] = X[k] + conj (X[size/2 - k]) and
    // O[k] = (X[k] - conj (X[size/2 - k])) conj (w^k). Each half's unnormalised inverse then
    // gives size / 2 times twice its samples.
    split_pass (re, im, twiddles.data(), spectra, spectra + half_stride, quarter);
}

// The samples stay apart by parity: for size 8, sample 5 is the third odd one and lands in
// time[6].
void HalvedRealFft::inverse_half (int which, float* spectra, float* time) const noexcept
{
    plan->inverse_transform (spectra + (std::size_t)which * half_stride,
                             time + (std::size_t)which * (std::size_t)(points / 2));
}
