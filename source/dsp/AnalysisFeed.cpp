/*
 * Carries samples through a ring between one writer and one reader, with the fifo handing out slot
 * ranges and the array holding the values.
 */
#include "AnalysisFeed.h"

#include <algorithm>

FFT::FFT() = default;

void FFT::push (float sample) noexcept
{
    // `scope` must live until the sample is stored, since its destructor publishes the slot to the
    // reader.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        samples[(size_t) scope.startIndex1] = sample;
    else if (scope.blockSize2 > 0)
        samples[(size_t) scope.startIndex2] = sample;
}

void FFT::push (const float* source, int count) noexcept
{
    if (count <= 0 || fifo.getFreeSpace() == 0)
        return;
    // The two blocks never exceed the free room; five samples from slot 8190 split into two there
    // and three from slot 0.
    const auto scope = fifo.write (count);
    std::copy (source, source + scope.blockSize1, samples.begin() + scope.startIndex1);
    std::copy (source + scope.blockSize1, source + scope.blockSize1 + scope.blockSize2, samples.begin() + scope.startIndex2);
}

bool FFT::pull (float& sample) noexcept
{
    const auto scope = fifo.read (1);
    if (scope.blockSize1 > 0)
        sample = samples[(size_t) scope.startIndex1];
    else if (scope.blockSize2 > 0)
        sample = samples[(size_t) scope.startIndex2];
    else
        return false;
    return true;
}

namespace FFTSpecs
{
// The last argument is beta, which only the Kaiser window uses.
const juce::dsp::WindowingFunction<float> window { (size_t) FFT::capacity,
                                                   juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                   true,
                                                   0.0f };
} // namespace FFTSpecs
