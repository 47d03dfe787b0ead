#include "ResponseDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#if defined(__linux__)
    #include <dlfcn.h>

namespace
{
// libsoxr sets up tables once per process and keeps them in globals. When a host unloads the
// plug-in, libsoxr would go with it, and those tables with it unfreed (and set up again on the
// next load): it stays loaded for the rest of the process instead.
const bool soxr_stays_loaded = [] { return dlopen ("libsoxr.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr; }();
} // namespace
#endif

namespace response_decoding
{
bool is_playable (const Recording& recording) noexcept
{
    const auto count = recording.channels.size();
    if (count != 1 && count != 2 && count != 4)
        return false;
    if (!std::isfinite (recording.sample_rate) || recording.sample_rate < lowest_rate ||
        recording.sample_rate > highest_rate)
        return false;

    std::size_t frames = 0;
    for (const auto& channel : recording.channels)
    {
        frames = std::max (frames, channel.size());
        // Written so that a value that is not a number fails too.
        for (const float x : channel)
            if (!(std::abs (x) <= largest_sample))
                return false;
    }
    return frames > 0;
}

std::optional<Recording> decode_wav (const void* data, std::size_t num_bytes)
{
    if (data == nullptr || num_bytes == 0)
        return std::nullopt;

    auto* stream = new juce::MemoryInputStream (data, num_bytes, false);
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream, true));
    if (reader == nullptr)
        return std::nullopt;

    const auto channels = (int)reader->numChannels;
    if (channels != 1 && channels != 2 && channels != 4)
        return std::nullopt;

    // The header's length is only believed as far as the bytes can hold that many frames.
    const auto bytes_per_frame = (juce::int64)channels * std::max (1, (int)reader->bitsPerSample / 8);
    const auto frames = std::min ({reader->lengthInSamples, max_frames, (juce::int64)num_bytes / bytes_per_frame});
    if (frames <= 0)
        return std::nullopt;

    const int n = (int)frames;
    Recording recording;
    recording.sample_rate = reader->sampleRate;
    recording.channels.assign ((std::size_t)channels, std::vector<float> ((std::size_t)n, 0.0f));
    std::vector<float*> destinations;
    for (auto& channel : recording.channels)
        destinations.push_back (channel.data());
    if (!reader->read (destinations.data(), channels, 0, n))
        return std::nullopt;
    return recording;
}

namespace
{
// Output samples per input sample. A speed so close to 1 that no output would stray 0.01
// sample from its recorded instant counts as 1 (e.g. Size 44.444 %, as a float parameter
// stores it), and the recording plays as it is.
double ratio_of (std::size_t input_length, double base, double factor) noexcept
{
    const double ratio = factor / base;
    return std::abs (ratio - 1.0) * (double)input_length < 0.01 ? 1.0 : ratio;
}
} // namespace

std::size_t resampled_length (std::size_t input_length, double base, double factor) noexcept
{
    const double wanted = (double)input_length * ratio_of (input_length, base, factor);
    return (std::size_t)std::min (wanted, (double)std::numeric_limits<int>::max());
}

void fade_out_end (std::vector<float>& response, std::size_t length) noexcept
{
    length = std::min (length, response.size());
    const auto first = response.size() - length;
    for (std::size_t i = 0; i < length; ++i)
    {
        // From just below 1 at the first faded sample to exactly 0 at the last.
        const double phase = juce::MathConstants<double>::pi * (double)(i + 1) / (double)length;
        response[first + i] *= (float)(0.5 * (1.0 + std::cos (phase)));
    }
}

std::vector<float> resample (const std::vector<float>& input, double base, double factor, std::size_t limit)
{
    const double ratio = ratio_of (input.size(), base, factor);
    const auto count = std::min (resampled_length (input.size(), base, factor), limit);
    std::vector<float> output (count, 0.0f);
    if (count == 0 || input.empty())
        return output;

    if (ratio == 1.0)
    {
        std::copy_n (input.begin(), count, output.begin());
        return output;
    }

    // The input that reaches the first `count` outputs, plus the filter's reach on either side
    // of an output (a few hundred input samples; more when shortening, where the filter is
    // wider in input samples).
    const double reach = 4096.0 / std::min (ratio, 1.0);
    const auto needed = (std::size_t)std::min ((double)input.size(), std::ceil ((double)count / ratio + reach));

    const auto quality = soxr_quality_spec (SOXR_HQ, SOXR_HI_PREC_CLOCK);
    const auto formats = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    const auto resampler = soxr_create (1.0, ratio, 1, &error, &formats, &quality, &runtime);
    // soxr only fails for want of memory here; the caller treats that as any failed allocation.
    if (error != nullptr || resampler == nullptr)
        throw std::bad_alloc();

    // Fed a block at a time (its buffers then stay small; handed everything at once it grows
    // them step by step), then flushed, until the outputs wanted are made.
    constexpr std::size_t block = 16384;
    std::size_t fed = 0, made = 0;
    while (made < count && error == nullptr)
    {
        const bool flushing = fed >= needed;
        const auto feed = flushing ? std::size_t (0) : std::min (block, needed - fed);
        std::size_t used = 0, out = 0;
        error = soxr_process (resampler, flushing ? nullptr : input.data() + fed, feed, &used,
                              output.data() + made, count - made, &out);
        fed += used;
        made += out;
        if (used == 0 && out == 0)
            break; // flushed to the end (or, never seen, stuck)
    }
    soxr_delete (resampler);
    if (error != nullptr)
        throw std::bad_alloc();
    return output;
}
} // namespace response_decoding
