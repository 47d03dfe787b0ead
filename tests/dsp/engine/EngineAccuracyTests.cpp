// The engine against direct double-precision convolution: impulses and noise through
// responses of every length class of the partition layout, block-size independence, channel
// separation and what reset keeps.

#include "EngineTestSupport.h"

#include <set>

using namespace engine_test;

namespace
{
struct Prepared
{
    explicit Prepared (std::size_t frames, std::uint32_t seed = 1)
        : left (decaying_noise (frames, seed)), right (decaying_noise (frames, seed + 100))
    {
        engine.prepare (reference_rate, 512);
        load (engine, left, right);
        h_left = scaled_response (left);
        h_right = scaled_response (right);
    }

    FastConvolution engine;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<double> h_left;
    std::vector<double> h_right;
};

// Derived lengths (= recording lengths at 44.1 kHz, Size 100) around the edges of the head and
// of each partition level, and inside the last level's run.
const std::size_t lengths[] = {
    10, 63, 64, 65, 256, 257, 1024, 4096, 4097, 16384, 16385, 24576, 40000, 131072, 131073, 196609, 262145};
} // namespace

TEST (EngineAccuracy, ImpulseResponseIsTheScaledDerivedResponse)
{
    for (const auto length : lengths)
    {
        SCOPED_TRACE (length);
        Prepared rig (length, (std::uint32_t)length);
        ASSERT_EQ (rig.engine.kernel_length(), length);

        std::vector<double> impulse (length + 600, 0.0);
        impulse[0] = 1.0;
        const auto out = run (rig.engine, impulse, impulse, 64);

        auto expected_left = rig.h_left;
        auto expected_right = rig.h_right;
        expected_left.resize (impulse.size(), 0.0);
        expected_right.resize (impulse.size(), 0.0);
        const double tolerance = 1e-5 * std::max (peak (rig.h_left), peak (rig.h_right));
        EXPECT_LE (max_error (out.left, expected_left), tolerance);
        EXPECT_LE (max_error (out.right, expected_right), tolerance);
    }
}

TEST (EngineAccuracy, NoiseMatchesDirectConvolution)
{
    for (const auto length : {(std::size_t)63,
                              (std::size_t)1000,
                              (std::size_t)16385,
                              (std::size_t)40000,
                              (std::size_t)131073,
                              (std::size_t)140000})
    {
        SCOPED_TRACE (length);
        Prepared rig (length, 7);
        const auto x_left = white_noise (length + 3000, 11);
        const auto x_right = white_noise (length + 3000, 12);
        const auto out = run (rig.engine, x_left, x_right, 100);

        for (const auto first : {(std::size_t)0, length / 2, length - length / 8, length + 2000})
        {
            const auto expected_left = direct_convolution (x_left, rig.h_left, first, 512);
            const auto expected_right = direct_convolution (x_right, rig.h_right, first, 512);
            EXPECT_LE (max_error (out.left, expected_left, first), 1e-5 * peak (expected_left)) << first;
            EXPECT_LE (max_error (out.right, expected_right, first), 1e-5 * peak (expected_right)) << first;
        }
    }
}

TEST (EngineAccuracy, LongestResponseIsConvolvedInFull)
{
    // 524,224 frames derive 524,224 samples at 44.1 kHz and Size 100; a longer recording is cut there.
    Prepared rig (524224 + 5000, 3);
    ASSERT_EQ (rig.engine.kernel_length(), 524224u);
    rig.h_left.resize (524224);
    rig.h_right.resize (524224);

    std::vector<double> impulse (530000, 0.0);
    impulse[0] = 1.0;
    const auto impulse_out = run (rig.engine, impulse, impulse, 480);
    auto expected = rig.h_left;
    expected.resize (impulse.size(), 0.0);
    EXPECT_LE (max_error (impulse_out.left, expected), 1e-5 * peak (rig.h_left));

    rig.engine.prepare (reference_rate, 512);
    const auto x = white_noise (530000, 5);
    const auto out = run (rig.engine, x, x, 480);
    for (const auto first : {(std::size_t)200, (std::size_t)300000, (std::size_t)524000})
    {
        const auto expected_left = direct_convolution (x, rig.h_left, first, 256);
        const auto expected_right = direct_convolution (x, rig.h_right, first, 256);
        EXPECT_LE (max_error (out.left, expected_left, first), 1e-5 * peak (expected_left)) << first;
        EXPECT_LE (max_error (out.right, expected_right, first), 1e-5 * peak (expected_right)) << first;
    }
}

TEST (EngineAccuracy, OutputDoesNotDependOnHostBlockSizeOrOnTheInstance)
{
    // A response within the levels up to 8192, and one reaching the largest level, whose
    // transforms run in pieces over many ticks. Every engine is another instance, and the
    // instances spread their large levels' work over different ticks.
    for (const auto length : {(std::size_t)40000, (std::size_t)140000})
    {
        SCOPED_TRACE (length);
        const auto x_left = white_noise (length + 20000, 21);
        const auto x_right = white_noise (length + 20000, 22);

        std::vector<Output> outputs;
        std::set<std::pair<int, int>> windows;
        for (const int block : {1, 7, 64, 4096, 64, 64})
        {
            Prepared rig (length, 9);
            outputs.push_back (run (rig.engine, x_left, x_right, block));
            windows.insert (rig.engine.work_window (partition_layout::num_levels - 2));
        }
        EXPECT_GT (windows.size(), 3u);
        for (std::size_t i = 1; i < outputs.size(); ++i)
        {
            EXPECT_EQ (outputs[i].left, outputs[0].left) << i;
            EXPECT_EQ (outputs[i].right, outputs[0].right) << i;
        }
    }
}

TEST (EngineAccuracy, LeftOnlyInputGivesLeftOnlyOutput)
{
    Prepared rig (20000, 4);
    const auto x = white_noise (30000, 8);
    const std::vector<double> silence (x.size(), 0.0);
    const auto out = run (rig.engine, x, silence, 333);
    EXPECT_EQ (peak (out.right), 0.0);
    EXPECT_GT (peak (out.left), 0.0);
}

TEST (EngineAccuracy, ResetClearsThePartitionsButKeepsTheHeadHistory)
{
    Prepared rig (3000, 6);
    std::vector<double> impulse{1.0};
    run (rig.engine, impulse, impulse, 1);
    rig.engine.reset();

    const std::vector<double> silence (3000, 0.0);
    const auto out = run (rig.engine, silence, silence, 64);
    // The impulse is one sample in the past: the head's taps 1..63 still sound, nothing later.
    for (std::size_t i = 0; i < silence.size(); ++i)
    {
        const double expected = i + 1 < 64 ? rig.h_left[i + 1] : 0.0;
        ASSERT_NEAR (out.left[i], expected, 1e-12) << i;
    }
}
