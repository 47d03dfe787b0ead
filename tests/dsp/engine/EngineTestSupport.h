#pragma once

// Shared set-up for the engine tests: synthetic room responses, loading them as WAV bytes and
// running the engine over whole signals in host-sized blocks.

#include "DirectConvolution.h"
#include "FastConvolution.h"
#include "WavBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// Largest |actual[first + i] - expected[i]|.
inline double max_error (const std::vector<double>& actual, const std::vector<double>& expected, std::size_t first = 0)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        largest = std::max (largest, std::abs (actual[first + i] - expected[i]));
    return largest;
}
} // namespace engine_test
