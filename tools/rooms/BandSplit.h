#pragma once

#include "Bands.h"
#include "Fft.h"

#include <array>
#include <vector>

// Splits signals into the seven octave bands and joins them again, in the frequency domain
// and without phase shift. The band weights cross over smoothly (raised cosine over half an octave
// on a log-frequency scale) and add up to the response of the measuring chain: a gentle
// high-pass at 30 Hz (no DC) and low-pass at 16 kHz. Signals must be at most half the
// transform long, so nothing wraps around.
namespace loftmere::rooms
{
class BandSplit
{
public:
    explicit BandSplit (int order);

    int size() const { return fft.size(); }

    // Sum over the bands of each band's own signal filtered by that band's weight.
    std::vector<double> join (const std::array<std::vector<double>, band_count>& band_signals, int length) const;
    // One signal filtered by every band's weight.
    std::array<std::vector<double>, band_count> split (const std::vector<double>& signal, int length) const;

private:
    Fft fft;
    std::array<std::vector<double>, band_count> weights; // per bin, 0 ... size/2
};
} // namespace loftmere::rooms
