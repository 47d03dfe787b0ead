#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Turning a room recording into the response the engine convolves with.
//
// Threads: any non-audio thread; both functions allocate.
namespace response_decoding
{
// Only this many frames of a recording can reach the used part of a derived response at the
// smallest Size (20 %) and the lowest rate the engine expects (8 kHz): 524,224 / (0.2 * 8000 /
// 44100) rounded up, plus a little for the interpolator. Longer files are read only this far,
// so a corrupt header cannot make the loader allocate gigabytes.
inline constexpr long long max_frames = 14'450'000;

struct Recording
{
    std::vector<float> left;
    std::vector<float> right;
};

// Reads WAV bytes (not copied; owned by the caller). A mono file fills both channels.
// Returns nothing when JUCE cannot read the bytes as WAV or they hold no frames.
std::optional<Recording> decode_wav (const void* data, std::size_t num_bytes);

// Resamples with JUCE's Lagrange interpolator from a fresh start, at speed base / factor:
// (size_t) (input.size() / speed) outputs. At speed 1 the output is the input two samples
// late. Reads nothing past the end of `input` (zeros follow it). The output stops after
// `limit` samples; the interpolator is causal, so those are the first samples of the full one.
std::vector<float> resample (const std::vector<float>& input, double base, double factor, std::size_t limit = SIZE_MAX);

// The length `resample` would give without a limit.
std::size_t resampled_length (std::size_t input_length, double base, double factor) noexcept;
} // namespace response_decoding
