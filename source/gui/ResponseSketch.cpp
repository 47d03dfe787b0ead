/*
 * Reduces a recording to what fits a given number of pixel columns. sketch() finds the peak of all
 * channels, has lane_of() scale each waveform by it, and passes the channels that reach one output
 * side to energy_decay_db(). Both split the frames with stretch_start(), while decay_y() and
 * time_step() serve the drawing and keep no state.
 */
#include "ResponseSketch.h"

#include <algorithm>
#include <cmath>

namespace response_sketch
{
namespace
{
std::size_t frames_of (const std::vector<const std::vector<float>*>& paths)
{
    std::size_t frames = 0;
    for (const auto* path : paths)
        frames = std::max (frames, path->size());
    return frames;
}

// The first frame of stretch `p` when `frames` are split into `points` stretches.
std::size_t stretch_start (std::size_t frames, int p, int points)
{
    // Neighbouring stretches share this boundary, so no frame is skipped or counted twice. 1000
    // frames in 300 stretches start at 0, 3, 6, 10 and so on.
    return (std::size_t) ((double)frames * (double)p / (double)points);
}

Lane lane_of (const juce::String& label, const std::vector<float>& channel, float peak, int columns)
{
    Lane lane{label, std::vector<float> ((std::size_t)columns), std::vector<float> ((std::size_t)columns)};
    // A silent recording has a peak of 0; a scale of 0 avoids the division and leaves flat lanes.
    const auto scale = peak > 0.0f ? 1.0f / peak : 0.0f;
    for (int c = 0; c < columns; ++c)
    {
        const auto begin = stretch_start (channel.size(), c, columns);
        // Every column shows at least one sample, even when there are fewer frames than columns.
        const auto end = std::max (begin + 1, stretch_start (channel.size(), c + 1, columns));
        // Starting from 0 makes every column touch the centre line, even where its samples all
        // have one sign.
        float low = 0.0f, high = 0.0f;
        for (auto i = begin; i < end && i < channel.size(); ++i)
        {
            low = std::min (low, channel[i]);
            high = std::max (high, channel[i]);
        }
        lane.low[(std::size_t)c] = low * scale;
        lane.high[(std::size_t)c] = high * scale;
    }
    return lane;
}
} // namespace

std::vector<float> energy_decay_db (const std::vector<const std::vector<float>*>& paths, int points)
{
    std::vector<float> levels ((std::size_t)std::max (0, points), decay_floor_db);
    const auto frames = frames_of (paths);
    if (points <= 0 || frames == 0)
        return levels;

    // The energy of each stretch, then summed from the end backwards.
    std::vector<double> remaining ((std::size_t)points + 1, 0.0);
    // A path shorter than the longest one adds nothing past its end.
    for (int p = 0; p < points; ++p)
    {
        double energy = 0.0;
        const auto end = stretch_start (frames, p + 1, points);
        for (const auto* path : paths)
            for (auto i = stretch_start (frames, p, points); i < end && i < path->size(); ++i)
                energy += (double)(*path)[i] * (double)(*path)[i];
        remaining[(std::size_t)p] = energy;
    }
    // The extra last entry is 0, so the first pass can read p + 1. Stretch energies of 9, 0.9 and
    // 0.1 become 10, 1 and 0.1, which give 0, -10 and -20 dB.
    for (int p = points - 1; p >= 0; --p)
        remaining[(std::size_t)p] += remaining[(std::size_t)p + 1];

    const auto total = remaining[0];
    // Written as a negation so that a NaN total also returns the floor.
    if (!(total > 0.0))
        return levels;
    for (int p = 0; p < points; ++p)
        if (remaining[(std::size_t)p] > 0.0)
            levels[(std::size_t)p] =
                std::max (decay_floor_db, (float)(10.0 * std::log10 (remaining[(std::size_t)p] / total)));
    return levels;
}

Sketch sketch (const response_decoding::Recording& recording, int columns)
{
    Sketch result;
    const auto& channels = recording.channels;
    if (columns <= 0 || channels.empty())
        return result;

    // One peak for all lanes keeps their relative loudness: with peaks of 0.5 and 0.25, the second
    // lane fills half its height.
    float peak = 0.0f;
    for (const auto& channel : channels)
        for (const auto x : channel)
            peak = std::max (peak, std::abs (x));

    std::vector<juce::String> labels;
    switch (channels.size())
    {
        case 1:
            labels = {"MONO"};
            break;
        case 2:
            labels = {"L", "R"};
            break;
        default:
            // The arrows are not ASCII, so the bytes have to go through fromUTF8.
            labels = {juce::String::fromUTF8 ("L\xe2\x86\x92L"),
                      juce::String::fromUTF8 ("L\xe2\x86\x92R"),
                      juce::String::fromUTF8 ("R\xe2\x86\x92L"),
                      juce::String::fromUTF8 ("R\xe2\x86\x92R")};
            break;
    }
    for (std::size_t k = 0; k < channels.size() && k < labels.size(); ++k)
        result.lanes.push_back (lane_of (labels[k], channels[k], peak, columns));

    switch (channels.size())
    {
        case 1:
            result.decays.push_back ({{}, energy_decay_db ({&channels[0]}, columns)});
            break;
        case 2:
            result.decays.push_back ({"L", energy_decay_db ({&channels[0]}, columns)});
            result.decays.push_back ({"R", energy_decay_db ({&channels[1]}, columns)});
            break;
        default:
            // Reads channel 3, so a recording that gets here must have at least four channels.
            result.decays.push_back ({"L", energy_decay_db ({&channels[0], &channels[2]}, columns)});
            result.decays.push_back ({"R", energy_decay_db ({&channels[1], &channels[3]}, columns)});
            break;
    }

    std::size_t frames = 0;
    for (const auto& channel : channels)
        frames = std::max (frames, channel.size());
    result.seconds = recording.sample_rate > 0.0 ? (double)frames / recording.sample_rate : 0.0;
    return result;
}

float decay_y (float db, float top, float height, float bottom_db) noexcept
{
    // Both values are normally negative, so the share is positive: -35 on a -70 scale gives 0.5,
    // and -120 is held at 1. bottom_db must not be 0.
    const auto share = juce::jlimit (0.0f, 1.0f, db / bottom_db);
    return top + share * height;
}

double time_step (double seconds, int most) noexcept
{
    if (!(seconds > 0.0) || most <= 0)
        return 1.0;
    // Starts at the power of ten at or below the ideal step, so the next decade fits at the
    // latest. For 3.2 seconds and 6 steps, 0.1, 0.2 and 0.5 give too many, and 1 is returned.
    for (auto decade = std::pow (10.0, std::floor (std::log10 (seconds / most)));; decade *= 10.0)
        for (const auto factor : {1.0, 2.0, 5.0})
            if (seconds / (factor * decade) <= most)
                return factor * decade;
}
} // namespace response_sketch
