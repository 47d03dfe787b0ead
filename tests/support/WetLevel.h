#pragma once

// The level of the room against the dry signal, measured through the processor as a host
// drives it: stereo pink noise in, Mix 100, Output 0 dB.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace wet_level
{
// Pink noise (-3 dB per octave from 20 Hz up, Paul Kellet's filter on white noise), from a
// fixed seed, scaled so its largest |sample| is `peak`.
std::vector<float> pink_noise (std::size_t length, std::uint32_t seed, float peak);

struct Measurement
{
    double level_db = 0.0;  // wet RMS over dry RMS, both channels, once the room has built up
    float peak = 0.0f;      // the largest |output| sample
};

// Plays `seconds` of pink noise (peak -1 dBFS) through microphone `microphone` at `rate`, with
// Mix 100 and Size at the room's recorded length (44.444 %), and measures its last half.
Measurement measure (int microphone, double rate, double seconds = 6.0);

// The same through the user's own response read from `file` (which must load).
Measurement measure_file (const juce::File& file, double rate, double seconds = 6.0);
} // namespace wet_level
