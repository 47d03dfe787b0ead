// The engine's threads together: an audio thread processing blocks of changing sizes and
// changing the Size, while another thread keeps loading stereo and true-stereo responses. Meant
// to run under ThreadSanitizer; on its own it checks that the output stays sane and ends on the
// last response.

#include "EngineTestSupport.h"

#include <atomic>
#include <thread>

using namespace engine_test;

TEST (EngineStress, AudioThreadKeepsRunningWhileResponsesAndSizesChange)
{
    FastConvolution engine;
    engine.prepare (48000.0, 512);
    // Stereo files at 44.1 kHz and true-stereo recordings at other rates, taken in turn.
    const std::vector<std::vector<float>> responses{
        decaying_noise (30000, 1, 3000.0), decaying_noise (12000, 2, 3000.0), decaying_noise (50000, 3, 3000.0)};
    std::vector<juce::MemoryBlock> files;
    for (const auto& r : responses)
        files.push_back (make_wav_bytes (r, r, reference_rate));
    const std::vector<response_decoding::Recording> true_stereo{noise_recording (4, 20000, 96000.0, 6, 6000.0),
                                                                noise_recording (4, 9000, 32000.0, 7, 2000.0)};

    std::atomic<bool> loading{true};
    std::thread loader (
        [&]
        {
            for (int i = 0; i < 24; ++i)
            {
                const auto& file = files[(std::size_t) (i / 2) % files.size()];
                if (i % 2 == 0)
                    EXPECT_TRUE (engine.load_ir (file.getData(), file.getSize()));
                else
                    EXPECT_TRUE (engine.load_response (true_stereo[(std::size_t) (i / 2) % true_stereo.size()]));
                std::this_thread::sleep_for (std::chrono::milliseconds (15));
            }
            loading = false;
        });

    const auto x = white_noise (4096, 4);
    std::vector<StereoSample> in (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        in[i] = {x[i], x[x.size() - 1 - i]};
    std::vector<StereoSample> out (in.size());

    double largest = 0.0;
    bool finite = true;
    const auto play = [&] (int blocks)
    {
        juce::ScopedNoDenormals no_denormals;
        for (int b = 0; b < blocks; ++b)
        {
            const int count = 1 + (b * 97) % 600;
            engine.stretch (100.0, 40.0 + (b / 400) % 3 * 60.0, false);
            engine.process (in.data(), out.data(), count);
            for (int i = 0; i < count; ++i)
            {
                finite =
                    finite && std::isfinite (out[(std::size_t)i].left) && std::isfinite (out[(std::size_t)i].right);
                largest =
                    std::max ({largest, std::abs (out[(std::size_t)i].left), std::abs (out[(std::size_t)i].right)});
            }
        }
    };
    while (loading)
        play (50);
    loader.join();

    EXPECT_TRUE (finite);
    // Noise within +-1 through these responses peaks near 10 at any of the Sizes; a set built
    // from the wrong recording, at the wrong rate or torn between threads goes far beyond.
    EXPECT_LT (largest, 100.0);

    // Settle on the last response (true stereo) at a known Size, then compare with direct
    // convolution.
    engine.wait_until_idle();
    engine.stretch (100.0, 100.0, true);
    engine.reset();
    const auto paths = expected_paths (true_stereo[11 % true_stereo.size()], 48000.0);

    const auto y_left = white_noise (30000, 5);
    const auto y_right = white_noise (30000, 8);
    const auto result = run (engine, y_left, y_right, 256);
    const auto expected = convolve_paths (paths, y_left, y_right, 20000, 512);
    EXPECT_LE (max_error (result.left, expected.left, 20000), 1e-5 * peak (expected.left));
    EXPECT_LE (max_error (result.right, expected.right, 20000), 1e-5 * peak (expected.right));
}
