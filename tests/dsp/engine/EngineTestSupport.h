#pragma once

// Shared set-up for the engine tests: synthetic room responses, loading them as WAV bytes and
// running the engine over whole signals in host-sized blocks.

#include "DirectConvolution.h"
#include "FastConvolution.h"
#include "ResponseDecoding.h"
#include "WavBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace engine_test
{
constexpr double reference_rate = 44100.0;

// g for a Size percentage and host rate: the wet calibration times (double) 0.05f /
// (0.015 * size), times 44100 / rate.
inline double gain_for (double size, double rate = reference_rate)
{
    return FastConvolution::wet_calibration * (double)0.05f / (0.015 * size) * reference_rate / rate;
}

// Exponentially decaying noise, like a room's tail, from a fixed seed.
inline std::vector<float> decaying_noise (std::size_t length, std::uint32_t seed, double decay_samples = 20000.0)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> response (length);
    for (std::size_t i = 0; i < length; ++i)
        response[i] = noise (random) * (float)std::exp (-(double)i / decay_samples);
    return response;
}

inline std::vector<double> white_noise (std::size_t length, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> signal (length);
    for (auto& x : signal)
        x = noise (random);
    return signal;
}

inline void load (FastConvolution& engine, const std::vector<float>& left, const std::vector<float>& right)
{
    const auto bytes = make_wav_bytes (left, right, reference_rate);
    ASSERT_TRUE (engine.load_ir (bytes.getData(), bytes.getSize()));
}

// What the engine should convolve with at 44.1 kHz and Size 100, as g * h in double: the
// recording itself, at speed 1.
inline std::vector<double> scaled_response (const std::vector<float>& recording, double size = 100.0)
{
    const auto h = FastConvolution::resample (recording, 100.0, size);
    std::vector<double> scaled (h.size());
    for (std::size_t i = 0; i < h.size(); ++i)
        scaled[i] = gain_for (size) * (double)h[i];
    return scaled;
}

struct Output
{
    std::vector<double> left;
    std::vector<double> right;
};

// Runs the engine over the whole input in blocks of `block` samples.
inline Output
run (FastConvolution& engine, const std::vector<double>& left, const std::vector<double>& right, int block)
{
    juce::ScopedNoDenormals no_denormals;
    std::vector<StereoSample> in (left.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = {left[i], right[i]};
    std::vector<StereoSample> out (in.size());
    for (std::size_t start = 0; start < in.size(); start += (std::size_t)block)
    {
        const int count = (int)std::min<std::size_t> ((std::size_t)block, in.size() - start);
        engine.process (in.data() + start, out.data() + start, count);
    }
    Output result;
    for (const auto& s : out)
    {
        result.left.push_back (s.left);
        result.right.push_back (s.right);
    }
    return result;
}

inline double peak (const std::vector<double>& signal)
{
    double largest = 0.0;
    for (double x : signal)
        largest = std::max (largest, std::abs (x));
    return largest;
}

// A WAV file of any number of channels (32-bit float) in memory.
inline juce::MemoryBlock wav_bytes (const std::vector<std::vector<float>>& channels, double sample_rate)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream, sample_rate, (unsigned int)channels.size(), 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    std::vector<const float*> data;
    for (const auto& channel : channels)
        data.push_back (channel.data());
    data.push_back (nullptr);
    writer->writeFromFloatArrays (data.data(), (int)channels.size(), (int)channels.front().size());
    writer.reset();
    return bytes;
}

// A recording of `channels` decaying-noise responses, each its own, at `rate`; by default each
// decays by e over a fifth of its length.
inline response_decoding::Recording
noise_recording (int channels, std::size_t frames, double rate, std::uint32_t seed, double decay_samples = 0.0)
{
    response_decoding::Recording recording;
    recording.sample_rate = rate;
    const double decay = decay_samples > 0.0 ? decay_samples : 0.2 * (double)frames;
    for (int c = 0; c < channels; ++c)
        recording.channels.push_back (decaying_noise (frames, seed + 17 * (std::uint32_t)c, decay));
    return recording;
}

// What each of the four paths should convolve with, as g * r * h in double: [0] left to left,
// [1] left to right, [2] right to left, [3] right to right. A recording of 1 or 2 channels has
// no cross paths (left empty); its single channel serves both sides. The gain is the wet level
// times file rate / host rate: a recording at the host's rate plays its own taps.
using Paths = std::array<std::vector<double>, 4>;

inline Paths expected_paths (const response_decoding::Recording& recording, double host_rate, double size = 100.0)
{
    const double gain =
        FastConvolution::wet_calibration * (double)0.05f / (0.015 * size) * recording.sample_rate / host_rate;
    const auto derived = [&] (const std::vector<float>& channel)
    {
        const auto h = FastConvolution::resample (channel, 100.0, host_rate / recording.sample_rate * size);
        std::vector<double> scaled (h.size());
        for (std::size_t i = 0; i < h.size(); ++i)
            scaled[i] = gain * (double)h[i];
        return scaled;
    };
    Paths paths;
    const auto& channels = recording.channels;
    if (channels.size() == 4)
        for (std::size_t p = 0; p < 4; ++p)
            paths[p] = derived (channels[p]);
    else
    {
        paths[0] = derived (channels.front());
        paths[3] = derived (channels.back());
    }
    return paths;
}

inline double peak (const Paths& paths)
{
    double largest = 0.0;
    for (const auto& h : paths)
        for (double x : h)
            largest = std::max (largest, std::abs (x));
    return largest;
}

// left = x_left * h_LL + x_right * h_RL, right = x_left * h_LR + x_right * h_RR, by direct
// convolution over [first, first + count).
inline Output convolve_paths (const Paths& paths,
                              const std::vector<double>& left,
                              const std::vector<double>& right,
                              std::size_t first,
                              std::size_t count)
{
    Output y{std::vector<double> (count, 0.0), std::vector<double> (count, 0.0)};
    const auto add = [&] (std::vector<double>& out, const std::vector<double>& x, const std::vector<double>& h)
    {
        if (h.empty())
            return;
        const auto part = direct_convolution (x, h, first, count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] += part[i];
    };
    add (y.left, left, paths[0]);
    add (y.right, left, paths[1]);
    add (y.left, right, paths[2]);
    add (y.right, right, paths[3]);
    return y;
}

// Largest |actual[first + i] - expected[i]|.
inline double max_error (const std::vector<double>& actual, const std::vector<double>& expected, std::size_t first = 0)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        largest = std::max (largest, std::abs (actual[first + i] - expected[i]));
    return largest;
}
} // namespace engine_test
