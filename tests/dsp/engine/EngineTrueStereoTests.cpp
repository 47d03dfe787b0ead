// Recordings of 1, 2 and 4 channels at rates other than the host's, against direct
// double-precision convolution of every path: an impulse into each input alone shows the paths
// from that input, noise into both shows them summed.

#include "EngineTestSupport.h"

using namespace engine_test;

namespace
{
// Both table-driven tests prepare a fresh engine from one row and feed it in blocks of that same
// size.
struct Case
{
    int channels;
    double file_rate;
    double host_rate;
    int block;
};

// The rates make the kernel longer or shorter than the file: 48000 into 96000 stretches the
// response and halves its gain, 96000 into 48000 does the reverse. Block sizes such as 1, 7, 100
// and 333 make block edges fall at irregular places.
const Case cases[] = {
    {1, 48000.0, 44100.0, 64},
    {1, 48000.0, 96000.0, 100},
    {2, 48000.0, 44100.0, 1},
    {2, 48000.0, 96000.0, 480},
    {4, 48000.0, 44100.0, 64},
    {4, 48000.0, 96000.0, 7},
    {4, 48000.0, 48000.0, 4096},
    {4, 96000.0, 48000.0, 333},
    {4, 22050.0, 44100.0, 128},
};

// Long enough to reach the last partition level at every rate above.
constexpr std::size_t frames = 20000;

// The rows have no names, so this text is what tells a failure in one row from the same failure in
// another.
std::string describe (const Case& c)
{
    return testing::PrintToString (c.channels) + " channels at " + testing::PrintToString (c.file_rate) + " Hz, host " +
           testing::PrintToString (c.host_rate) + " Hz, blocks of " + testing::PrintToString (c.block);
}
} // namespace

TEST (EngineTrueStereo, ImpulseIntoEachInputShowsItsPaths)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c));
        FastConvolution engine;
        engine.prepare (c.host_rate, c.block);
        // Each channel gets its own seed, here 40, 57, 74 and 91, so two paths swapped by the
        // engine differ in every part and fail the comparison.
        const auto recording = noise_recording (c.channels, frames, c.file_rate, 40);
        ASSERT_TRUE (engine.load_response (recording));
        const auto paths = expected_paths (recording, c.host_rate);
        const double tolerance = 1e-5 * peak (paths);

        // The 600 extra samples check that the output falls silent once the response has ended.
        const std::size_t length = paths[0].size() + 600;
        std::vector<double> impulse (length, 0.0);
        // With a unit impulse at sample 0, output sample n is tap n itself, so the output is
        // compared with the paths directly and any delay would show as an error.
        impulse[0] = 1.0;
        const std::vector<double> silence (length, 0.0);

        // From the left input: h_LL and h_LR; from the right: h_RL and h_RR.
        for (const int input : {0, 1})
        {
            SCOPED_TRACE (input == 0 ? "left input" : "right input");
            // The response is not loaded again for the second input, so reset has to keep it.
            engine.reset();
            const auto out =
                input == 0 ? run (engine, impulse, silence, c.block) : run (engine, silence, impulse, c.block);
            // These are copies, padded to the output's length. For input 1 they are paths 2 and 3,
            // right to left and right to right. A cross path left empty becomes all zeros, so it
            // is compared with silence.
            auto to_left = paths[(std::size_t) (2 * input)];
            auto to_right = paths[(std::size_t) (2 * input + 1)];
            to_left.resize (length, 0.0);
            to_right.resize (length, 0.0);
            EXPECT_LE (max_error (out.left, to_left), tolerance);
            EXPECT_LE (max_error (out.right, to_right), tolerance);
            // Without a cross path the other output hears nothing at all.
            if (c.channels < 4)
            {
                // Compared exactly, since the tolerance above would let a faint leak through.
                EXPECT_EQ (peak (input == 0 ? out.right : out.left), 0.0);
            }

            // Let the head's history of the impulse pass before the next input.
            run (engine, silence, silence, 64);
        }
    }
}

TEST (EngineTrueStereo, NoiseIntoBothInputsMatchesDirectConvolution)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c));
        FastConvolution engine;
        engine.prepare (c.host_rate, c.block);
        const auto recording = noise_recording (c.channels, frames, c.file_rate, 50);
        ASSERT_TRUE (engine.load_response (recording));
        const auto paths = expected_paths (recording, c.host_rate);
        const auto length = paths[0].size();
        // The windows below are placed by this length, so a mismatch ends the test here.
        ASSERT_EQ (engine.kernel_length(), length);

        // The last window starts at length + 2000 and takes 512 samples, so it ends inside the
        // 3000 extra ones.
        const auto x_left = white_noise (length + 3000, 51);
        const auto x_right = white_noise (length + 3000, 52);
        const auto out = run (engine, x_left, x_right, c.block);
        // The windows cover the start, where few taps have input yet, the middle, the point where
        // the last tap joins in, and the steady state after it. Direct convolution is done for
        // these samples alone, which keeps it affordable.
        for (const auto first : {(std::size_t)0, length / 2, length - 300, length + 2000})
        {
            const auto expected = convolve_paths (paths, x_left, x_right, first, 512);
            const double tolerance = 1e-5 * std::max (peak (expected.left), peak (expected.right));
            EXPECT_LE (max_error (out.left, expected.left, first), tolerance) << first;
            EXPECT_LE (max_error (out.right, expected.right, first), tolerance) << first;
        }
    }
}

TEST (EngineTrueStereo, LongestTrueStereoResponseIsConvolvedInFull)
{
    // At the host's rate and Size 100 the recording is the kernel: 524,224 frames, all used.
    FastConvolution engine;
    // Prepared for 512 but run in blocks of 480, so process gets fewer samples than it was
    // prepared for.
    engine.prepare (48000.0, 512);
    const auto recording = noise_recording (4, 524224, 48000.0, 60);
    ASSERT_TRUE (engine.load_response (recording));
    ASSERT_EQ (engine.kernel_length(), 524224u);
    const auto paths = expected_paths (recording, 48000.0);

    const auto x_left = white_noise (530000, 61);
    const auto x_right = white_noise (530000, 62);
    const auto out = run (engine, x_left, x_right, 480);
    // The last tap, 524223, first sounds at output sample 524223. The window from 524000 runs to
    // 524255, so its final 33 samples include every tap.
    for (const auto first : {(std::size_t)100, (std::size_t)300000, (std::size_t)524000})
    {
        const auto expected = convolve_paths (paths, x_left, x_right, first, 256);
        const double tolerance = 1e-5 * std::max (peak (expected.left), peak (expected.right));
        EXPECT_LE (max_error (out.left, expected.left, first), tolerance) << first;
        EXPECT_LE (max_error (out.right, expected.right, first), tolerance) << first;
    }
}

TEST (EngineTrueStereo, TrueStereoOutputDoesNotDependOnHostBlockSize)
{
    const auto recording = noise_recording (4, 30000, 44100.0, 70);
    const auto x_left = white_noise (50000, 71);
    const auto x_right = white_noise (50000, 72);

    std::vector<Output> outputs;
    // None of the input's 50000 samples may be lost in a short last block: 37 leaves 13 samples
    // over and 4096 leaves 848.
    for (const int block : {1, 37, 64, 4096})
    {
        FastConvolution engine;
        engine.prepare (44100.0, block);
        ASSERT_TRUE (engine.load_response (recording));
        outputs.push_back (run (engine, x_left, x_right, block));
    }
    // The run in blocks of 1 is the reference. Equality is exact, so even a different order of
    // additions that changed the last bit would fail.
    for (std::size_t i = 1; i < outputs.size(); ++i)
    {
        EXPECT_EQ (outputs[i].left, outputs[0].left) << i;
        EXPECT_EQ (outputs[i].right, outputs[0].right) << i;
    }
}
