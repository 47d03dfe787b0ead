#pragma once

#include "Smoother.h"
#include "StereoSample.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

// Stereo delay line with a smoothed, fractional delay time in samples (Thiran all-pass
// interpolation). Used as the pre-delay of the wet signal. `prepare` and `clear` come from the
// control thread while processing is stopped; `processed` runs on the audio thread.
template <typename T>
struct Delay
{
    static constexpr int capacity = 100000;

    Smoother<T> time;
    juce::dsp::DelayLine<T, juce::dsp::DelayLineInterpolationTypes::Thiran> line { capacity };

    // `longest` (at most `capacity`) bounds the delay in samples: the line holds only that much.
    void prepare (double sample_rate, int maximum_block_size, int longest = capacity)
    {
        line.setMaximumDelayInSamples (juce::jlimit (1, capacity, longest));
        line.prepare ({ sample_rate, (juce::uint32) juce::jmax (1, maximum_block_size), 2 });
    }

    void clear() noexcept { line.reset(); }

    // A sample that is not a number goes in as silence: it would otherwise come out again and
    // stay in the all-pass interpolator's state.
    StereoSample processed (StereoSample x) noexcept
    {
        line.pushSample (0, std::isfinite (x.left) ? (T) x.left : T (0));
        line.pushSample (1, std::isfinite (x.right) ? (T) x.right : T (0));
        const auto d = juce::jlimit ((T) 0, (T) line.getMaximumDelayInSamples(), time.advanced());
        const auto left = line.popSample (0, d, true);
        const auto right = line.popSample (1, d, true);
        return { (double) left, (double) right };
    }
};
