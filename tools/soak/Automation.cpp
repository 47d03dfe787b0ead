/*
 * Moves a set of values through time by a seeded random generator that the lanes share. Each
 * advance first carries a running ramp forward, then counts down to the lane's next change, which
 * jumps, starts a ramp or does neither. The order of draws decides the outcome, so repeating a run
 * needs the same calls with the same sample counts.
 */
#include "Automation.h"

#include <algorithm>
#include <cmath>

Automation::Automation (std::uint64_t seed, int parameter_count, double sample_rate)
    : random (seed), rate (sample_rate), lanes ((size_t)parameter_count)
{
    for (auto& lane : lanes)
        lane.until_change = (long)(uniform (0.0, 2.0) * rate);
}

double Automation::uniform (double low, double high)
{
    return std::uniform_real_distribution<double> (low, high) (random);
}

float Automation::new_target()
{
    const auto pick = uniform (0.0, 1.0);
    if (pick < 0.1)
        return 0.0f;
    if (pick < 0.2)
        return 1.0f;
    return (float)uniform (0.0, 1.0);
}

void Automation::set_value (int index, float value) noexcept
{
    auto& lane = lanes[(size_t)index];
    lane.value = lane.start = lane.target = std::clamp (value, 0.0f, 1.0f);
    lane.ramp_left = 0;
}

void Automation::change (Lane& lane)
{
    const auto pick = uniform (0.0, 1.0);
    if (pick < 0.3)
    {
        lane.value = lane.start = lane.target = new_target();
        lane.ramp_left = 0;
        ++jump_count;
    }
    else if (pick < 0.85)
    {
        // A change may arrive while an earlier ramp is running; starting from the present value
        // avoids a step.
        lane.start = lane.value;
        lane.target = new_target();
        // Drawn evenly on a logarithmic scale, so half the ramps are shorter than about 0.55 s,
        // the geometric mean of 0.05 and 6.
        lane.ramp_length = std::max (1L, (long)(std::exp (uniform (std::log (0.05), std::log (6.0))) * rate));
        lane.ramp_left = lane.ramp_length;
        ++ramp_count;
    }
    // otherwise the parameter rests where it is

    lane.until_change = (long)(uniform (0.2, 8.0) * rate);
}

void Automation::advance (int samples)
{
    for (auto& lane : lanes)
    {
        if (lane.ramp_left > 0)
        {
            lane.ramp_left = std::max (0L, lane.ramp_left - samples);
            const auto done = 1.0f - (float)lane.ramp_left / (float)lane.ramp_length;
            lane.value = lane.start + (lane.target - lane.start) * done;
        }

        lane.until_change -= samples;
        if (lane.until_change <= 0)
            change (lane);
    }
}
