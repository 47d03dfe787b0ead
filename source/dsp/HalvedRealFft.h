#pragma once

#include "AlignedBuffer.h"
#include "FftPlans.h"

#include <cstddef>

// A real transform of `size` points done as two real transforms of size / 2, one over the even
// samples and one over the odd ones, and a pass that combines their spectra (a decimation in
// time by two). Each step is a separate call, so the engine can run them in separate ticks:
// each transform costs about half the whole one, and the combining pass writes the spectrum
// straight into the separate real and imaginary arrays the delay lines hold.
//
// Forward: `time` holds the even samples in [0, size / 2) and the odd ones in
// [size / 2, size); `forward_half (0)` and `forward_half (1)` transform them into `spectra`,
// and `combine` gives bins [0, size / 2] of the whole transform, unnormalised like RealFftPlan.
// Inverse: `split` turns bins [0, size / 2] into the halves' spectra; `inverse_half (0)` and
// `inverse_half (1)` give size times the even and the odd samples in the same places of `time`.
//
// Threads: `for_size` from non-audio threads; the rest from any thread, each call with its own
// `time` (size floats) and `spectra` (`spectra_floats()`), both 64-byte aligned.
class HalvedRealFft
{
public:
    static const HalvedRealFft& for_size (int size);

    std::size_t spectra_floats() const noexcept { return 2 * half_stride; }

    void forward_half (int which, float* time, float* spectra) const noexcept;
    void combine (const float* spectra, float* re, float* im) const noexcept;

    void split (const float* re, const float* im, float* spectra) const noexcept;
    // Destroys that half's spectrum.
    void inverse_half (int which, float* spectra, float* time) const noexcept;

    HalvedRealFft (const HalvedRealFft&) = delete;
    HalvedRealFft& operator= (const HalvedRealFft&) = delete;

private:
    explicit HalvedRealFft (int size);

    int points = 0;
    int quarter = 0;             // size / 4: the bins each half's spectrum has, less one
    std::size_t half_stride = 0; // floats from one half's spectrum to the other's, whole cache lines
    const RealFftPlan* plan = nullptr; // of size / 2 points
    AlignedBuffer<float> twiddles;     // interleaved: exp (-2 pi i k / size), k in [0, size / 4]
};
