#pragma once

#include "Smoother.h"
#include "StereoSample.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Stereo delay line with a smoothed, fractional delay time in samples (first-order Thiran
// all-pass interpolation, as juce::dsp::DelayLine computes it). Used as the pre-delay of the
// wet signal. `prepare` and `clear` come from the control thread while processing is stopped;
// `processed` and `process` run on the audio thread.
//
// A delay that stands still on a whole number of samples (0 included) reads the line without
// interpolating; `process` then copies the delayed block.
template <typename T>
struct Delay
{
    static constexpr int capacity = 100000;

    Smoother<T> time;

    // `longest` (at most `capacity`) bounds the delay in samples: the line holds only that much
    // and a block of pushes ahead of the reads.
    void prepare (double /*sample_rate*/, int /*maximum_block_size*/, int longest = capacity)
    {
        longest_delay = std::clamp (longest, 1, capacity);
        ring_size = 1;
        while (ring_size < longest_delay + 2 + minimum_run)
            ring_size *= 2;
        mask = ring_size - 1;
        for (auto& channel : line)
            channel.assign ((size_t) ring_size, T (0));
        clear();
    }

    void clear() noexcept
    {
        for (auto& channel : line)
            std::fill (channel.begin(), channel.end(), T (0));
        last_output[0] = last_output[1] = T (0);
        write_position = 0;
    }

    // A sample that is not a number goes in as silence: it would otherwise come out again and
    // stay in the all-pass interpolator's state.
    StereoSample processed (StereoSample x) noexcept
    {
        if (line[0].empty())
            return {};
        push (x);
        const auto tap = tap_for (time.advanced());
        const auto left = read (0, tap);
        const auto right = read (1, tap);
        advance();
        return { (double) left, (double) right };
    }

    // Delays `count` samples from `input` into `output` (which may be the same array).
    void process (const StereoSample* input, StereoSample* output, int count) noexcept
    {
        if (line[0].empty())
        {
            std::fill (output, output + count, StereoSample {});
            return;
        }
        int j = 0;
        for (; j < count && ! time.is_still(); ++j)
            output[j] = processed (input[j]);

        const auto tap = tap_for (time.current);
        while (j < count)
        {
            // Pushing ahead of the reads is safe as long as no read reaches past the ring.
            const auto run = std::min (count - j, ring_size - (longest_delay + 2));
            const auto start = write_position;
            for (int i = 0; i < run; ++i)
            {
                push (input[j + i]);
                advance();
            }
            write_position = start;
            if (tap.alpha == T (0) || tap.fraction == T (0))
            {
                // A whole number of samples: the output is the sample `tap.whole` (or one
                // more) back, with nothing left over for the interpolator.
                const auto back = tap.fraction == T (0) ? tap.whole : tap.whole + 1;
                for (int i = 0; i < run; ++i)
                {
                    const auto at = (write_position - back) & mask;
                    output[j + i] = { (double) line[0][(size_t) at], (double) line[1][(size_t) at] };
                    advance();
                }
                last_output[0] = (T) output[j + run - 1].left;
                last_output[1] = (T) output[j + run - 1].right;
            }
            else
            {
                for (int i = 0; i < run; ++i)
                {
                    const auto left = read (0, tap);
                    const auto right = read (1, tap);
                    output[j + i] = { (double) left, (double) right };
                    advance();
                }
            }
            j += run;
        }
    }

private:
    // The ring holds the longest delay plus at least this many pushes ahead of the reads.
    static constexpr int minimum_run = 1024;
    int longest_delay = capacity;
    int ring_size = 0; // a power of two
    int mask = 0;

    struct Tap
    {
        int whole = 0;
        T fraction = 0;
        T alpha = 0;
    };

    Tap tap_for (T delay) const noexcept
    {
        Tap tap;
        delay = std::clamp (delay, T (0), (T) longest_delay);
        tap.whole = static_cast<int> (std::floor (delay));
        tap.fraction = delay - (T) tap.whole;
        // Thiran interpolation is best with a fraction between 0.618 and 1.618.
        if (tap.fraction < (T) 0.618 && tap.whole >= 1)
        {
            tap.fraction++;
            tap.whole--;
        }
        tap.alpha = (1 - tap.fraction) / (1 + tap.fraction);
        return tap;
    }

    void advance() noexcept { write_position = (write_position + 1) & mask; }

    void push (StereoSample x) noexcept
    {
        const auto at = (size_t) (write_position & mask);
        line[0][at] = std::isfinite (x.left) ? (T) x.left : T (0);
        line[1][at] = std::isfinite (x.right) ? (T) x.right : T (0);
    }

    T read (int channel, const Tap& tap) noexcept
    {
        const auto& samples = line[(size_t) channel];
        const auto newer = samples[(size_t) ((write_position - tap.whole) & mask)];
        const auto older = samples[(size_t) ((write_position - tap.whole - 1) & mask)];
        const auto out = tap.fraction == 0 ? newer : older + tap.alpha * (newer - last_output[channel]);
        last_output[channel] = out;
        return out;
    }

    std::vector<T> line[2];
    T last_output[2] {};
    int write_position = 0; // where the next sample goes
};
