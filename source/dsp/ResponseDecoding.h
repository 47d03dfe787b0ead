#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Turning a room recording into the response the engine convolves with.
//
// Threads: any non-audio thread; `decode_wav` and `resample` allocate.
namespace response_decoding
{
// Only this many frames of a 44.1 kHz recording can reach the used part of a derived response
// at the smallest Size (20 %) and the lowest rate the engine expects (8 kHz): 524,224 /
// (0.2 * 8000 / 44100) rounded up, plus a little for the interpolator. Files are read only
// this far, so a corrupt header cannot make the loader allocate gigabytes; a file recorded at
// a higher rate is cut earlier in time (at 96 kHz after 150 s), which only the smallest Sizes
// at the lowest host rates would reach.
inline constexpr long long max_frames = 14'450'000;

// The rates a recording may have been made at.
inline constexpr double lowest_rate = 8000.0;
inline constexpr double highest_rate = 768000.0;

// Samples beyond this (120 dB above full scale) are no recording but a broken file.
inline constexpr float largest_sample = 1.0e6f;

// A room response as recorded, at its own rate. `channels` holds 1, 2 or 4 responses of the
// same length:
//   1: one response for both sides (left to left, right to right);
//   2: left input to left output, right input to right output;
//   4: true stereo, in the order of true-stereo files: 0 = left input to left output,
//      1 = left input to right output, 2 = right input to left output, 3 = right input to
//      right output.
struct Recording
{
    std::vector<std::vector<float>> channels;
    double sample_rate = 44100.0;
};

// Whether the engine can play a recording: 1, 2 or 4 channels, at least one frame, a finite
// rate from `lowest_rate` to `highest_rate`, and only finite samples within +-largest_sample.
// Channels of different lengths count as ending in silence.
bool is_playable (const Recording& recording) noexcept;

// Reads WAV bytes (not copied; owned by the caller): every channel as recorded and the file's
// own rate. Returns nothing when JUCE cannot read the bytes as WAV, they hold no frames, or
// they hold another number of channels than 1, 2 or 4. The rate is reported as the header
// gives it; `is_playable` judges it.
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
