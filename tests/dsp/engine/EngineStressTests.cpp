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

// The long tail's level is made resident by the thread that loads the first response reaching
// it, while the audio thread runs: the handover must order those writes before the audio
// thread's first use of the level, and the level must then play the response in full.
TEST (EngineStress, TheLongTailBecomesResidentWhileTheAudioThreadRuns)
{
    const auto short_one = decaying_noise (20000, 71, 3000.0);
    const auto long_one = decaying_noise (180000, 72, 30000.0);
    const auto long_file = make_wav_bytes (long_one, long_one, reference_rate);
    const auto short_file = make_wav_bytes (short_one, short_one, reference_rate);
    const auto x = white_noise (4096, 73);
    std::vector<StereoSample> in (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        in[i] = {x[i], x[x.size() - 1 - i]};

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        FastConvolution engine;
        engine.prepare (reference_rate, 512);
        ASSERT_TRUE (engine.load_ir (short_file.getData(), short_file.getSize()));

        std::atomic<bool> loading{true};
        std::thread loader (
            [&]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (5 * round));
                EXPECT_TRUE (engine.load_ir (long_file.getData(), long_file.getSize()));
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
                EXPECT_TRUE (engine.load_ir (short_file.getData(), short_file.getSize()));
                EXPECT_TRUE (engine.load_ir (long_file.getData(), long_file.getSize()));
                loading = false;
            });

        std::vector<StereoSample> out (in.size());
        bool finite = true;
        juce::ScopedNoDenormals no_denormals;
        for (int b = 0; loading || b < 400; ++b)
        {
            const int count = 1 + (b * 89) % 700;
            engine.process (in.data(), out.data(), count);
            for (int i = 0; i < count; ++i)
                finite =
                    finite && std::isfinite (out[(std::size_t)i].left) && std::isfinite (out[(std::size_t)i].right);
        }
        loader.join();
        EXPECT_TRUE (finite);

        // The last response, tail and all, from silence.
        engine.reset();
        const auto y = white_noise (150000, 74);
        const auto result = run (engine, y, y, 256);
        const auto expected = direct_convolution (y, scaled_response (long_one), 140000, 512);
        EXPECT_LE (max_error (result.left, expected, 140000), 1e-5 * peak (expected));
    }
}

// Several engines, each with its own audio thread, while their loaders keep switching between
// recordings some of them share: the shared sets are built, handed over, crossfaded and freed
// with audio running on every engine.
TEST (EngineStress, EnginesSharingKernelSetsKeepRunningWhileResponsesChange)
{
    constexpr int engines = 4;
    const std::vector<response_decoding::Recording> recordings{noise_recording (2, 20000, 44100.0, 41, 2000.0),
                                                               noise_recording (4, 9000, 48000.0, 42, 2000.0),
                                                               noise_recording (1, 30000, 32000.0, 43, 2000.0)};
    std::vector<std::unique_ptr<FastConvolution>> list;
    for (int e = 0; e < engines; ++e)
    {
        list.push_back (std::make_unique<FastConvolution>());
        list.back()->prepare (48000.0, 256);
    }

    std::atomic<int> loaders_running{engines};
    std::vector<std::thread> threads;
    for (int e = 0; e < engines; ++e)
    {
        auto& engine = *list[(std::size_t)e];
        // Engines 0 and 1 follow the same order, so they mostly ask for the same set at once.
        threads.emplace_back (
            [&, e]
            {
                for (int i = 0; i < 12; ++i)
                {
                    EXPECT_TRUE (engine.load_response (recordings[(std::size_t) (i + (e / 2) * e) % recordings.size()]));
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                }
                --loaders_running;
            });
        threads.emplace_back (
            [&, e]
            {
                juce::ScopedNoDenormals no_denormals;
                const auto x = white_noise (1024, 50 + (std::uint32_t)e);
                std::vector<StereoSample> in (x.size());
                for (std::size_t i = 0; i < x.size(); ++i)
                    in[i] = {x[i], -x[i]};
                std::vector<StereoSample> out (in.size());
                bool finite = true;
                for (int b = 0; loaders_running.load() > 0; ++b)
                {
                    const int count = 1 + (b * 61 + e) % 300;
                    engine.stretch (100.0, 50.0 + (b / 300) % 2 * 50.0, false);
                    engine.process (in.data(), out.data(), count);
                    for (int i = 0; i < count; ++i)
                        finite = finite && std::isfinite (out[(std::size_t)i].left) && std::abs (out[(std::size_t)i].left) < 100.0;
                }
                EXPECT_TRUE (finite);
            });
    }
    for (auto& t : threads)
        t.join();

    // Settled on one recording and Size, engines playing the same one share its set.
    for (auto& engine : list)
    {
        engine->wait_until_idle();
        ASSERT_TRUE (engine->load_response (recordings[0]));
        engine->stretch (100.0, 100.0, true);
    }
    for (int e = 1; e < engines; ++e)
        EXPECT_EQ (list[(std::size_t)e]->newest_kernels(), list[0]->newest_kernels());
}
