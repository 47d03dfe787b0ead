// The numbers behind the picture of a user's response, against closed forms.

#include "ResponseSketch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the decay curve, the column extremes and the time-axis steps computed for a response's
// picture. The decay tests build paths as sample vectors, pass pointers to them with a number of
// points, and compare the levels in decibels with values worked out by hand or by formula. The
// exponential made here gives such a formula, because its remaining energy is a geometric sum.
std::vector<float> exponential (std::size_t frames, double ratio)
{
    std::vector<float> h (frames);
    for (std::size_t n = 0; n < frames; ++n)
        h[n] = (float)std::pow (ratio, (double)n);
    return h;
}
} // namespace

TEST (ResponseSketch, EnergyDecayOfAnExponentialFollowsItsClosedForm)
{
    // h[n] = a^n has energies r^n (r = a^2): what is left from frame m on is
    // (r^m - r^N) / (1 - r^N) of the whole.
    struct Case
    {
        std::size_t frames;
        double amplitude_ratio;
        int points;
    };
    // The last case asks for more points than frames, so neighbours share a frame: with 50 frames
    // and 200 points, point 7 reads frame 1.
    for (const auto& c : {Case{48000, 0.9997, 64}, Case{1000, 0.99, 7}, Case{300, 0.95, 300}, Case{50, 0.9, 200}})
    {
        const auto h = exponential (c.frames, c.amplitude_ratio);
        const auto levels = response_sketch::energy_decay_db ({&h}, c.points);
        ASSERT_EQ (levels.size(), (std::size_t)c.points);
        const auto r = c.amplitude_ratio * c.amplitude_ratio;
        const auto whole = 1.0 - std::pow (r, (double)c.frames);
        for (int p = 0; p < c.points; ++p)
        {
            // Rounds down: 1000 frames in 7 points put point 1 at frame 142. As p stays below
            // c.points, m stays below c.frames and the logarithm's argument above zero.
            const auto m = (std::size_t) ((double)c.frames * p / c.points);
            const auto expected =
                10.0 * std::log10 ((std::pow (r, (double)m) - std::pow (r, (double)c.frames)) / whole);
            EXPECT_NEAR (levels[(std::size_t)p], std::max (expected, (double)response_sketch::decay_floor_db), 0.01)
                << c.frames << " frames, point " << p;
        }
    }
}

TEST (ResponseSketch, PathsToOneSideAddTheirEnergies)
{
    // Two paths of equal energy, one early and one late: half the energy is left at the middle.
    std::vector<float> early (100, 0.0f), late (100, 0.0f);
    early[10] = 1.0f;
    // The sign must not matter, since energy is the square.
    late[60] = -1.0f;
    // The points lie at frames 0, 25, 50 and 75, leaving 2, 1, 1 and 0 of the 2 units of energy: 0
    // dB, twice -3.01 dB, then the floor.
    const auto levels = response_sketch::energy_decay_db ({&early, &late}, 4);
    ASSERT_EQ (levels.size(), 4u);
    EXPECT_FLOAT_EQ (levels[0], 0.0f);
    EXPECT_NEAR (levels[1], -3.0103f, 1.0e-4f);
    EXPECT_NEAR (levels[2], -3.0103f, 1.0e-4f);
    EXPECT_FLOAT_EQ (levels[3], response_sketch::decay_floor_db);
}

TEST (ResponseSketch, SilenceLiesAtTheFloor)
{
    // Both have a total energy of zero, one with frames and one without. A 0/0 in the level would
    // give NaN, which fails the comparison.
    const std::vector<float> silence (500, 0.0f), none;
    for (const auto* path : {&silence, &none})
        for (const auto level : response_sketch::energy_decay_db ({path}, 16))
            EXPECT_EQ (level, response_sketch::decay_floor_db);
}

TEST (ResponseSketch, LanesHoldEachColumnsExtremesAgainstTheLoudestSample)
{
    response_decoding::Recording recording;
    recording.sample_rate = 1000.0;
    // Six frames in three columns make two frames each. The loudest sample is the -1 of the second
    // channel, so the first keeps its 0.5 instead of being scaled up to its own peak.
    recording.channels = {{0.5f, -0.25f, 0.0f, 0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.2f}};
    const auto sketch = response_sketch::sketch (recording, 3);
    ASSERT_EQ (sketch.lanes.size(), 2u);
    EXPECT_EQ (sketch.lanes[0].high, (std::vector<float>{0.5f, 0.1f, 0.0f}));
    EXPECT_EQ (sketch.lanes[0].low, (std::vector<float>{-0.25f, 0.0f, 0.0f}));
    EXPECT_EQ (sketch.lanes[1].high, (std::vector<float>{0.0f, 0.0f, 0.2f}));
    EXPECT_EQ (sketch.lanes[1].low, (std::vector<float>{0.0f, 0.0f, -1.0f}));
    EXPECT_DOUBLE_EQ (sketch.seconds, 0.006);
}

TEST (ResponseSketch, TimeStepsAreRoundAndFewEnough)
{
    struct Case
    {
        double seconds;
        int most;
        double step;
    };
    // The step is the smallest of the 1, 2, 5 series that fits: 2.6 s in steps of 0.2 would need
    // 13, in steps of 0.5 only 5.2. Exactly the limit is allowed, as 12 s in steps of 2 shows.
    for (const auto& c : {Case{2.6, 6, 0.5},
                          Case{0.25, 6, 0.05},
                          Case{12.0, 6, 2.0},
                          Case{1.0, 5, 0.2},
                          Case{30.0, 6, 5.0},
                          Case{0.003, 6, 0.0005}})
        EXPECT_NEAR (response_sketch::time_step (c.seconds, c.most), c.step, c.step * 1.0e-9) << c.seconds;
}
