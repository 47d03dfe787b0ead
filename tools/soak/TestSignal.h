#pragma once

#include <cstdint>
#include <random>

// The soak's input: a bounded, varied stereo signal made of segments of pink-ish noise, sines,
// both at once, and silence, with occasional full-scale transients on top. Every sample lies
// within [-1, 1]. The same seed always gives the same signal.
class TestSignal
{
public:
    TestSignal (std::uint64_t seed, double sample_rate);

    // Writes the next `count` samples of both channels.
    void render (float* left, float* right, int count);

    int transients() const noexcept { return transient_count; }

private:
    enum class Kind
    {
        noise,
        sines,
        noise_and_sines,
        silence
    };

    struct Pink
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        float next (float white) noexcept;
    };

    void start_segment();
    double uniform (double low, double high);
    double log_uniform (double low, double high);

    std::mt19937_64 random;
    double rate;

    Kind kind = Kind::silence;
    long segment_left = 0;
    long segment_length = 1;
    float noise_level = 0.0f;
    float sine_level = 0.0f;

    static constexpr int max_partials = 3;
    int partials = 0;
    double phase[max_partials][2]{};
    double increment[max_partials]{};

    Pink pink[2];

    long until_transient = 0;
    int transient_left = 0;
    float transient_sign = 1.0f;
    int transient_count = 0;
};
