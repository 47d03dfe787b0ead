// From recording to kernels: decoding, derived lengths for the host rate and Size, the
// interpolator's timing, the 50-call cadence of Size changes and bad files.

#include "EngineTestSupport.h"

using namespace engine_test;

TEST (EngineDerivation, DerivedLengthFollowsRateAndSize)
{
    struct Case
    {
        std::size_t frames;
        double file_rate; // ignored: every recording is taken to be at 44.1 kHz
        double host_rate;
        double size;
        std::size_t derived;
        std::size_t used;
    };
    const Case cases[] = {
        {39955, 44100.0, 44100.0, 100.0, 39955, 39955},
        {39955, 44100.0, 44100.0, 20.0, 7991, 7991},
        {61972, 44100.0, 48000.0, 100.0, 67452, 67452},
        {61972, 96000.0, 48000.0, 100.0, 67452, 67452},
        {61972, 44100.0, 192000.0, 200.0, 539620, 524224},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frames << " frames, " << c.host_rate << " Hz, Size " << c.size);
        FastConvolution engine;
        engine.prepare (c.host_rate, 512);
        const auto recording = decaying_noise (c.frames, 2);
        const auto bytes = make_wav_bytes (recording, {}, c.file_rate);
        ASSERT_TRUE (engine.load_ir (bytes.getData(), bytes.getSize()));
        engine.stretch (100.0, c.size, true);
        EXPECT_EQ (engine.derived_length(), c.derived);
        EXPECT_EQ (engine.kernel_length(), c.used);
    }

    // A new host rate derives again from the recording.
    FastConvolution engine;
    engine.prepare (44100.0, 512);
    load (engine, decaying_noise (39955, 3), {});
    ASSERT_EQ (engine.derived_length(), 39955u);
    engine.prepare (48000.0, 512);
    EXPECT_EQ (engine.derived_length(), 43488u);
}

TEST (EngineDerivation, ResampleAtUnitSpeedDelaysByTwoSamples)
{
    const auto input = decaying_noise (1000, 3);
    const auto output = FastConvolution::resample (input, 100.0, 100.0);
    ASSERT_EQ (output.size(), input.size());
    EXPECT_EQ (output[0], 0.0f);
    EXPECT_EQ (output[1], 0.0f);
    for (std::size_t i = 2; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[i - 2]) << i;
}

TEST (EngineDerivation, ResampleAgreesWithLagrangeInterpolation)
{
    // Slowing down reads past the last input sample; those reads must see zeros.
    const auto input = decaying_noise (200, 4);
    for (const double factor : {50.0, 108.84353741496598, 250.0})
    {
        SCOPED_TRACE (factor);
        const auto output = FastConvolution::resample (input, 100.0, factor);
        const double speed = 100.0 / factor;
        ASSERT_EQ (output.size(), (std::size_t) ((double)input.size() / speed));

        // Output i sits at input position i * speed, two samples late, on a 5-point Lagrange
        // polynomial through the samples around it.
        const auto sample = [&] (long long k)
        { return k >= 0 && k < (long long)input.size() ? (double)input[(size_t)k] : 0.0; };
        for (std::size_t i = 0; i < output.size(); ++i)
        {
            const double at = (double)i * speed - 2.0;
            const auto base = (long long)std::floor (at);
            const double offset = at - (double)base;
            double expected = 0.0;
            for (int j = -2; j <= 2; ++j)
            {
                double weight = 1.0;
                for (int m = -2; m <= 2; ++m)
                    if (m != j)
                        weight *= (offset - m) / (double)(j - m);
                expected += weight * sample (base + j);
            }
            ASSERT_NEAR (output[i], expected, 1e-5) << i;
        }
    }
}

TEST (EngineDerivation, SizeChangesWaitForEveryFiftiethCall)
{
    FastConvolution engine;
    engine.prepare (reference_rate, 512);
    load (engine, decaying_noise (10000, 5), decaying_noise (10000, 6));

    while (engine.stretch_count() != 0)
        engine.stretch (100.0, engine.get_size(), false);
    const int derived_before = engine.derivation_count();

    for (int call = 1; call < 50; ++call)
    {
        engine.stretch (100.0, 60.0, false);
        ASSERT_EQ (engine.stretch_count(), call);
    }
    engine.wait_until_idle();
    EXPECT_EQ (engine.derivation_count(), derived_before);
    EXPECT_EQ (engine.get_size(), 100.0);

    engine.stretch (100.0, 60.0, false);
    EXPECT_EQ (engine.stretch_count(), 0);
    EXPECT_EQ (engine.get_size(), 60.0);
    engine.wait_until_idle();
    EXPECT_EQ (engine.derivation_count(), derived_before + 1);
    EXPECT_EQ (engine.derived_length(), 6000u);

    // The applied Size only counts, through a whole cycle of the counter.
    for (int call = 0; call < 60; ++call)
        engine.stretch (100.0, 60.0, false);
    EXPECT_EQ (engine.stretch_count(), 10);
    engine.wait_until_idle();
    EXPECT_EQ (engine.derivation_count(), derived_before + 1);

    // Forced calls derive at once, whatever the counter and even for the applied Size.
    engine.stretch (100.0, 60.0, true);
    EXPECT_EQ (engine.derivation_count(), derived_before + 2);
    engine.stretch (100.0, 150.0, true);
    EXPECT_EQ (engine.derivation_count(), derived_before + 3);
    EXPECT_EQ (engine.derived_length(), 15000u);
    EXPECT_EQ (engine.stretch_count(), 12);
}

TEST (EngineDerivation, SizeChangeIsHeardWithItsGain)
{
    FastConvolution engine;
    engine.prepare (reference_rate, 512);
    const auto recording = decaying_noise (3000, 8);
    load (engine, recording, recording);
    while (engine.stretch_count() != 49)
        engine.stretch (100.0, 100.0, false);
    engine.stretch (100.0, 50.0, false);
    engine.wait_until_idle();
    engine.reset(); // starts the new set at once instead of crossfading

    std::vector<double> impulse (2000, 0.0);
    impulse[0] = 1.0;
    const auto out = run (engine, impulse, impulse, 64);
    auto expected = scaled_response (recording, 50.0);
    ASSERT_EQ (expected.size(), 1500u);
    expected.resize (impulse.size(), 0.0);
    EXPECT_LE (max_error (out.left, expected), 1e-5 * peak (expected));
}

TEST (EngineDerivation, UnreadableBytesChangeNothing)
{
    FastConvolution engine;
    engine.prepare (reference_rate, 512);
    const auto recording = decaying_noise (5000, 9);
    load (engine, recording, recording);

    const auto good = make_wav_bytes (recording, {}, reference_rate);
    const std::string text = "RIFF this is not a wave file at all";
    const auto empty_wav = make_wav_bytes ({}, {}, reference_rate);
    juce::MemoryBlock truncated (good.getData(), 20);
    struct Case
    {
        const char* what;
        const void* data;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"nothing", nullptr, 0},
        {"text", text.data(), text.size()},
        {"no frames", empty_wav.getData(), empty_wav.getSize()},
        {"cut-off header", truncated.getData(), truncated.getSize()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int derivations = engine.derivation_count();
        EXPECT_FALSE (engine.load_ir (c.data, c.bytes));
        EXPECT_EQ (engine.derivation_count(), derivations);
        EXPECT_EQ (engine.derived_length(), 5000u);
    }

    // The response in force is still the first one.
    std::vector<double> impulse (6000, 0.0);
    impulse[0] = 1.0;
    const auto out = run (engine, impulse, impulse, 512);
    auto expected = scaled_response (recording);
    expected.resize (impulse.size(), 0.0);
    EXPECT_LE (max_error (out.left, expected), 1e-5 * peak (expected));
}

TEST (EngineDerivation, MonoRecordingFillsBothChannelsAndSilenceBeforeAnyResponse)
{
    FastConvolution engine;
    engine.prepare (reference_rate, 512);
    const auto x = white_noise (4000, 10);
    EXPECT_EQ (peak (run (engine, x, x, 256).left), 0.0);

    load (engine, decaying_noise (3000, 11), {});
    engine.reset();
    const auto out = run (engine, x, white_noise (4000, 10), 256);
    EXPECT_GT (peak (out.left), 0.0);
    EXPECT_EQ (out.left, out.right);
}
