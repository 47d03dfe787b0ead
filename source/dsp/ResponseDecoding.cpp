#include "ResponseDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace response_decoding
{
std::optional<Recording> decode_wav (const void* data, std::size_t num_bytes)
{
    if (data == nullptr || num_bytes == 0)
        return std::nullopt;

    auto* stream = new juce::MemoryInputStream (data, num_bytes, false);
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream, true));
    if (reader == nullptr)
        return std::nullopt;

    const auto frames = std::min<juce::int64> (reader->lengthInSamples, max_frames);
    if (frames <= 0)
        return std::nullopt;

    const int n = (int)frames;
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    if (!reader->read (&buffer, 0, n, 0, true, true))
        return std::nullopt;

    Recording recording;
    recording.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    recording.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    return recording;
}

std::size_t resampled_length (std::size_t input_length, double base, double factor) noexcept
{
    const double speed = base / factor;
    const double wanted = (double)input_length / speed;
    return (std::size_t)std::min (wanted, (double)std::numeric_limits<int>::max());
}

std::vector<float> resample (const std::vector<float>& input, double base, double factor, std::size_t limit)
{
    const double speed = base / factor;
    const auto count = std::min (resampled_length (input.size(), base, factor), limit);
    std::vector<float> output (count, 0.0f);
    if (count == 0 || input.empty())
        return output;

    juce::LagrangeInterpolator interpolator;
    interpolator.reset();
    // With wrap-around 0 the interpolator feeds zeros once the input runs out instead of
    // reading past its end.
    interpolator.process (speed, input.data(), output.data(), (int)count, (int)input.size(), 0);
    return output;
}
} // namespace response_decoding
