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

// Derives a recording for another rate or length: band-limited resampling (libsoxr, linear
// phase, 20-bit quality) at speed base / factor, giving (size_t) (input.size() / speed)
// outputs, aligned with the input (no delay) and with nothing folded back from above either
// rate's Nyquist frequency. At speed 1 (within 0.01 sample over the whole output) the output
// is the input itself. The output stops after
// `limit` samples; only the input that reaches those samples is read.
std::vector<float> resample (const std::vector<float>& input, double base, double factor, std::size_t limit = SIZE_MAX);

// Fades the last `length` samples (all of them if fewer) out along a half cosine, so a response
// cut short does not end on an edge.
void fade_out_end (std::vector<float>& response, std::size_t length) noexcept;

// The length `resample` would give without a limit.
std::size_t resampled_length (std::size_t input_length, double base, double factor) noexcept;
} // namespace response_decoding
