#pragma once

// Pure mappings of the spectrum display: transform bins to frequencies, frequencies to x and
// levels to y. The display shows 10 Hz .. 20 kHz on a warped logarithmic axis and
// -96 .. 0 dB, over an 8192-point transform.
namespace SpectrumMapping
{
inline constexpr int transform_size = 8192;
inline constexpr float lowest_frequency = 10.0f;
inline constexpr float highest_frequency = 20000.0f;
inline constexpr float floor_db = -100.0f;
inline constexpr float bottom_db = -96.0f;

float frequency_of_bin (int bin, float sample_rate);

// 10 Hz at 0, 20 kHz at `width`; lower frequencies fall left of 0.
float x_of_frequency (float frequency, float width);

// The level in dB of a transform magnitude (the transform of a full-scale sine under the
// normalised window peaks near half the transform size: about -6 dB).
float level_of_magnitude (float magnitude);

// 0 dB and above at the top edge, -96 dB and below at the bottom edge.
float y_of_level (float level_db, float height);

// The highest bin the display draws at a rate: below 20 kHz, never above half the rate (the
// bins past it only mirror the ones below) and always within the transform.
int last_drawn_bin (float sample_rate);
} // namespace SpectrumMapping
