/*
 * Makes the stereo signal one sample at a time: render starts a new random segment when the
 * current one runs out, mixes filtered noise and sines for it, shapes its edges and lets
 * transients override the result. Everything random comes from one seeded generator, so adding,
 * removing or reordering a draw changes the rest of the signal for a given seed. All progress is
 * kept in members, so how a caller splits the signal into render calls does not alter it.
 */
#include "TestSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Fades each segment in and out over this long, so most segment edges do not click; the
// transients are there for the clicks.
constexpr double fade_seconds = 0.005;
constexpr double mean_seconds_between_transients = 4.0;
} // namespace

float TestSignal::Pink::next (float white) noexcept
{
    // Paul Kellet's economy filter: about -3 dB per octave over the audio band.
    b0 = 0.99765f * b0 + white * 0.0990460f;
    b1 = 0.96300f * b1 + white * 0.2965164f;
    b2 = 0.57000f * b2 + white * 1.0526913f;
    return (b0 + b1 + b2 + white * 0.1848f) * 0.25f;
}

TestSignal::TestSignal (std::uint64_t seed, double sample_rate) : random (seed), rate (sample_rate)
{
    start_segment();
    until_transient = (long)(uniform (0.5, 2.0 * mean_seconds_between_transients) * rate);
}

double TestSignal::uniform (double low, double high)
{
    return std::uniform_real_distribution<double> (low, high) (random);
}

// Gives each octave the same chance, so half the draws from 30 to 12000 fall below 600. Both
// bounds must be above zero.
double TestSignal::log_uniform (double low, double high)
{
    return std::exp (uniform (std::log (low), std::log (high)));
}

void TestSignal::start_segment()
{
    const auto pick = uniform (0.0, 1.0);
    kind = pick < 0.35 ? Kind::noise : pick < 0.65 ? Kind::sines : pick < 0.85 ? Kind::noise_and_sines : Kind::silence;

    segment_length = std::max (1L, (long)(log_uniform (0.1, kind == Kind::silence ? 4.0 : 3.0) * rate));
    segment_left = segment_length;

    // Levels from -40 dB to about -2 dB; the sum is clipped to full scale in any case.
    noise_level = (float)std::pow (10.0, uniform (-40.0, -2.0) / 20.0);
    sine_level = (float)std::pow (10.0, uniform (-40.0, -2.0) / 20.0);

    // The cast gives 1 to 3; the min below covers a draw that rounds up to the upper bound, which
    // would index past the arrays.
    partials = 1 + (int)uniform (0.0, (double)max_partials);
    partials = std::min (partials, max_partials);
    for (int p = 0; p < partials; ++p)
    {
        increment[p] = 2.0 * std::numbers::pi * log_uniform (30.0, 12000.0) / rate;
        phase[p][0] = uniform (0.0, 2.0 * std::numbers::pi);
        phase[p][1] = phase[p][0] + uniform (-0.5, 0.5);
    }
}

void TestSignal::render (float* left, float* right, int count)
{
    float* channels[2] = {left, right};
    const auto fade = std::max (1.0, fade_seconds * rate);

    for (int i = 0; i < count; ++i)
    {
        if (segment_left <= 0)
            start_segment();

        const auto position = (double)(segment_length - segment_left);
        // At 48 kHz the fade is 240 samples, so the first and the last sample of a segment are
        // both scaled by 1/240.
        const auto envelope = (float)std::min ({1.0, (position + 1.0) / fade, (double)segment_left / fade});
        --segment_left;

        const bool with_noise = kind == Kind::noise || kind == Kind::noise_and_sines;
        const bool with_sines = kind == Kind::sines || kind == Kind::noise_and_sines;

        if (--until_transient <= 0)
        {
            transient_left = (int)log_uniform (1.0, 256.0);
            transient_sign = uniform (0.0, 1.0) < 0.5 ? -1.0f : 1.0f;
            until_transient = (long)(uniform (0.1, 2.0 * mean_seconds_between_transients) * rate);
            ++transient_count;
        }

        for (int c = 0; c < 2; ++c)
        {
            float x = 0.0f;
            if (with_noise)
                x += noise_level * pink[c].next ((float)uniform (-1.0, 1.0));
            if (with_sines)
            {
                double sum = 0.0;
                for (int p = 0; p < partials; ++p)
                    sum += std::sin (phase[p][c]);
                x += sine_level * (float)(sum / partials);
            }
            x *= envelope;
            // Replaces the mix after the envelope, so a fade cannot soften it; the noise filters
            // have still run and keep their state.
            if (transient_left > 0)
                x = transient_sign; // full scale
            channels[c][i] = std::clamp (x, -1.0f, 1.0f);
        }

        // Advanced only once both channels have read their phases; wrapping keeps the values
        // small, so precision holds over long segments.
        if (with_sines)
            for (int p = 0; p < partials; ++p)
                for (auto& ph : phase[p])
                    ph = std::fmod (ph + increment[p], 2.0 * std::numbers::pi);

        if (transient_left > 0)
            --transient_left;
    }
}
