#pragma once

#include "ResponseDecoding.h"

#include <juce_core/juce_core.h>

#include <vector>

// What the picture of a loaded response shows, worked out once per response for a number of
// pixel columns: the waveform of every channel as each column's lowest and highest sample, and
// the energy decay of each output side. Pure functions; any thread.
namespace response_sketch
{
// The lowest level a decay curve reaches: where no energy is left.
inline constexpr float decay_floor_db = -120.0f;

// Schroeder's backward integral sampled at the start of `points` equal stretches of the
// frames: the energy from there to the end over the whole energy, in dB (10 log10). `paths`
// are summed sample by sample as energies (the paths that reach one output side). Points
// past the last energy, and every point of a silent response, lie at `decay_floor_db`.
std::vector<float> energy_decay_db (const std::vector<const std::vector<float>*>& paths, int points);

struct Lane
{
    juce::String label;     // "MONO", "L", "R", or the true-stereo path, e.g. "L→R"
    std::vector<float> low; // per column, as a share of the loudest sample of all channels
    std::vector<float> high;
};

struct Decay
{
    juce::String label;    // "L", "R", or empty for a mono response
    std::vector<float> db; // per column, from energy_decay_db
};

struct Sketch
{
    std::vector<Lane> lanes;   // one per channel, in the file's order
    std::vector<Decay> decays; // one per output side (one for mono)
    double seconds = 0.0;
};

// The sketch of a recording of 1, 2 or 4 channels (true stereo: L→L, L→R, R→L, R→R; its
// left side sums L→L and R→L, its right side L→R and R→R) for `columns` columns.
Sketch sketch (const response_decoding::Recording& recording, int columns);

// Maps a decay level onto a plot from `top` (0 dB) down `height` pixels to `bottom_db`;
// lower levels stay at the bottom.
float decay_y (float db, float top, float height, float bottom_db) noexcept;

// A step for time labels under a plot `seconds` long that gives at most `most` steps:
// 1, 2 or 5 times a power of ten.
double time_step (double seconds, int most) noexcept;
} // namespace response_sketch
