#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The late sound field of a room is diffuse: it arrives from every direction at once. Two
// omnidirectional capsules capsule_spacing apart hear it with a real coherence of sin(kd)/(kd),
// k = 2 pi f / c: alike at low frequencies, where the wavelength spans the pair, and nearly
// independent above about 1 kHz.
namespace loftmere::rooms
{
// The coherence of the pair at a frequency in Hz.
double diffuse_coherence (double frequency);

// The coherence the tails are given. Up to the first minimum of sin(kd)/(kd) (kd = 4.493,
// 1226 Hz) it is sin(kd)/(kd). Above, sin(kd)/(kd) swings about zero (between -0.22 and +0.13)
// faster than an octave band can follow, so the tails take its values at the 2, 4 and 8 kHz
// band centres instead, joined by straight lines on a log-frequency scale and held above 8 kHz:
// measured in octave bands, each band's coherence is then close to the value at its centre.
double tail_coherence (double frequency);

// The left and right noises of a microphone pair's tail, `length` samples from two independent
// Gaussian noises drawn from `seed` and `seed + 1`.
//
// Each noise first has its power made steady in every octave band: the band's envelope,
// smoothed over three times the inverse of its bandwidth (at least 5 ms), is divided out and
// the band brought to the power white noise of unit variance has there. Two such noises then carry equal power in every
// band over any stretch, so the coherence given below holds over the short, decaying stretch a tail is measured on, not
// only on average over many tails.
//
// At each frequency the first noise enters both channels with weight sqrt ((1 + g) / 2) and the
// second with +-sqrt ((1 - g) / 2), g the tails' coherence above: the channels keep the noises'
// white spectrum and have coherence g. Filtered without phase shift by transforms of 2^order
// points, which must be at least twice the length.
std::array<std::vector<double>, 2> diffuse_noise (std::uint64_t seed, int length, int order);
} // namespace loftmere::rooms
