#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Random automation of a set of parameters, in their normalised range 0..1: each parameter in
// turn rests, ramps smoothly to a new value over 50 ms to 6 s, or jumps to one. A fifth of the
// new values are the ends of the range (Input and Output at +12 dB, Drive at 100 %, Size at
// 0 or 100 % and so on). The same seed always gives the same automation.
class Automation
{
public:
    Automation (std::uint64_t seed, int parameter_count, double sample_rate);

    // Moves time on by `samples`; afterwards value(i) is parameter i's value for the next block.
    void advance (int samples);

    float value (int index) const noexcept { return lanes[(size_t)index].value; }
    void set_value (int index, float value) noexcept;

    long ramps() const noexcept { return ramp_count; }
    long jumps() const noexcept { return jump_count; }

private:
    struct Lane
    {
        float value = 0.5f;
        float start = 0.5f;
        float target = 0.5f;
        long ramp_length = 0;
        long ramp_left = 0;
        long until_change = 0;
    };

    double uniform (double low, double high);
    float new_target();
    void change (Lane& lane);

    std::mt19937_64 random;
    double rate;
    std::vector<Lane> lanes;
    long ramp_count = 0;
    long jump_count = 0;
};
