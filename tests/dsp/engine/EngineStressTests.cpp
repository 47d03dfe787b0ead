// The engine's threads together: an audio thread processing blocks of changing sizes and
// changing the Size, while another thread keeps loading responses. Meant to run under
// ThreadSanitizer; on its own it checks that the output stays sane and ends on the last response.

#include "EngineTestSupport.h"

#include <atomic>
#include <thread>

using namespace engine_test;

TEST (EngineStress, AudioThreadKeepsRunningWhileResponsesAndSizesChange)
{
    FastConvolution engine;
    engine.prepare (48000.0, 512);
    const std::vector<std::vector<float>> responses{
        decaying_noise (30000, 1, 3000.0), decaying_noise (12000, 2, 3000.0), decaying_noise (50000, 3, 3000.0)};
    std::vector<juce::MemoryBlock> files;
    for (const auto& r : responses)
        files.push_back (make_wav_bytes (r, r, reference_rate));

    std::atomic<bool> loading{true};
    std::thread loader (
        [&]
        {
            for (int i = 0; i < 24; ++i)
            {
                const auto& file = files[(std::size_t)i % files.size()];
                EXPECT_TRUE (engine.load_ir (file.getData(), file.getSize()));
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
    // Each output is at most |x| * sum |g h|; with g <= 0.05 / (0.015 * 40) that stays far below 100.
    EXPECT_LT (largest, 100.0);

    // Settle on the last response at a known Size, then compare with direct convolution.
    engine.wait_until_idle();
    engine.stretch (100.0, 100.0, true);
    engine.reset();
    const auto last = responses[23 % responses.size()];
    const auto factor = 48000.0 / reference_rate * 100.0;
    const auto h = FastConvolution::resample (last, 100.0, factor);
    std::vector<double> scaled (h.size());
    for (std::size_t i = 0; i < h.size(); ++i)
        scaled[i] = gain_for (100.0, 48000.0) * (double)h[i];

    const auto y = white_noise (70000, 5);
    const auto result = run (engine, y, y, 256);
    const auto expected = direct_convolution (y, scaled, 60000, 512);
    EXPECT_LE (max_error (result.left, expected, 60000), 1e-5 * peak (expected));
}
