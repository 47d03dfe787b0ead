#include "AnalysisFeed.h"

FFT::FFT() = default;

void FFT::push (float sample) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        samples[(size_t) scope.startIndex1] = sample;
    else if (scope.blockSize2 > 0)
        samples[(size_t) scope.startIndex2] = sample;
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
const juce::dsp::WindowingFunction<float> window { (size_t) FFT::capacity,
                                                   juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                   true,
                                                   0.0f };
} // namespace FFTSpecs
