#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A WAV file held in memory, as a user's recording would arrive at the loader: 32-bit float,
// mono when `right` is empty.
juce::MemoryBlock make_wav_bytes (const std::vector<float>& left, const std::vector<float>& right, double sample_rate);
