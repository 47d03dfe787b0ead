#pragma once

#include "Bands.h"

#include <array>
#include <cstddef>
#include <vector>

// Statistics of a response's late tail: how alike its two channels are per octave band, and
// how dense its reflections are.
namespace loftmere::rooms
{
// The coherence is measured in the octave bands 125 Hz ... 4 kHz.
constexpr std::size_t coherence_band_count = 6;
using CoherenceValues = std::array<double, coherence_band_count>;

// Welch's method: Hann windows of this many samples, each starting half a window after the last.
constexpr int coherence_window = 2048;

// Real part of the coherence of two signals from sample `start` on, per octave band: the
// cross-spectral density over the geometric mean of the two auto-spectral densities, each
// averaged over the windows and summed over the band's bins (fc / sqrt 2 <= f < fc sqrt 2).
// 0 where a channel is silent.
CoherenceValues band_coherence (const std::vector<double>& left, const std::vector<double>& right, std::size_t start);

// The normalised echo density window: 20 ms, an odd number of samples.
constexpr int echo_density_window = 883;

// Normalised echo density (Abel and Huang, 2006) of the window centred on sample `centre`: the
// Hann-weighted share of samples further from zero than the window's weighted standard
// deviation, over erfc (1 / sqrt 2), that share for Gaussian noise. About 1 for a diffuse
// tail, lower for distinct echoes; 0 for silence. Samples outside the signal count as silence.
double echo_density (const std::vector<double>& x, std::size_t centre);
} // namespace loftmere::rooms
