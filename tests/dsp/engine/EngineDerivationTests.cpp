// From recording to kernels: decoding, derived lengths for the host rate and Size, the
// band-limited derivation (no aliases or images, no delay), the fade of a response cut short,
// the 50-call cadence of Size changes and bad files.

#include "EngineTestSupport.h"
#include "ResponseDecoding.h"

#include <juce_dsp/juce_dsp.h>

using namespace engine_test;

TEST (EngineDerivation, DerivedLengthFollowsRateAndSize)
{
    struct Case
    {
        std::size_t frames;
        double file_rate; // the derived length is frames * host_rate / file_rate * Size / 100
        double host_rate;
        double size;
        std::size_t derived;
        std::size_t used;
    };
    const Case cases[] = {
        {39955, 44100.0, 44100.0, 100.0, 39955, 39955},
        {39955, 44100.0, 44100.0, 20.0, 7991, 7991},
        {61972, 44100.0, 48000.0, 100.0, 67452, 67452},
        {61972, 96000.0, 48000.0, 100.0, 30986, 30986},
        {61972, 48000.0, 48000.0, 100.0, 61972, 61972},
        {61972, 22050.0, 44100.0, 50.0, 61972, 61972},
        {20000, 8000.0, 192000.0, 100.0, 480000, 480000},
        {61972, 44100.0, 192000.0, 200.0, 539620, 524224},
        {300000, 768000.0, 192000.0, 200.0, 150000, 150000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frames << " frames at " << c.file_rate << " Hz, " << c.host_rate
                                         << " Hz, Size " << c.size);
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

TEST (EngineDerivation, AtTheRecordedLengthTheRecordingPlaysUnchanged)
{
    const auto input = decaying_noise (100000, 3);
    // Size 100, and Size 44.444443 % as a float parameter stores it: 1.8e-7 away from 100.
    for (const double size : {100.0, 20.0 + 1.8 * (double)44.444443f})
    {
        SCOPED_TRACE (size);
        const auto output = FastConvolution::resample (input, 100.0, size);
        ASSERT_EQ (output.size(), input.size());
        EXPECT_TRUE (output == input);
    }
}

namespace
{
// Level in dB, relative to a full-scale tone, of the strongest spectral line of the middle of
// `signal` outside `skip_hz` around `tone_hz` (a tone at 0 Hz skips nothing). Kaiser-windowed
// (beta 20: side lobes below -180 dB) so the window itself hides nothing above -100 dB.
double strongest_line_db (const std::vector<float>& signal, double rate, double tone_hz, double skip_hz)
{
    constexpr int order = 14;
    constexpr int n = 1 << order;
    std::vector<float> window ((size_t)n);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (
        window.data(), (size_t)n, juce::dsp::WindowingFunction<float>::kaiser, false, 20.0f);
    double window_sum = 0.0;
    for (const auto w : window)
        window_sum += w;

    std::vector<float> data (2 * (size_t)n, 0.0f);
    const auto first = (signal.size() - (size_t)n) / 2;
    for (int i = 0; i < n; ++i)
        data[(size_t)i] = signal[first + (size_t)i] * window[(size_t)i];
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data(), true);

    double strongest = 0.0;
    for (int k = 0; k <= n / 2; ++k)
    {
        const double hz = (double)k * rate / n;
        if (tone_hz > 0.0 && std::abs (hz - tone_hz) < skip_hz)
            continue;
        strongest = std::max (strongest, (double)data[(size_t)k]);
    }
    // A full-scale tone peaks at window_sum / 2.
    return 20.0 * std::log10 (std::max (strongest, 1e-30) / (window_sum / 2.0));
}
} // namespace

TEST (EngineDerivation, DerivationFoldsNothingBackAndAddsNoImages)
{
    struct Case
    {
        double tone_hz; // in the recording, at 44.1 kHz
        double host_rate;
        double size;
    };
    const Case cases[] = {
        {1000.0, 48000.0, 100.0},  {15000.0, 48000.0, 100.0}, {1000.0, 96000.0, 100.0},
        {15000.0, 96000.0, 100.0}, {1000.0, 22050.0, 100.0},  {15000.0, 22050.0, 100.0},
        {15000.0, 48000.0, 200.0}, {15000.0, 48000.0, 40.0},  {1000.0, 48000.0, 40.0},
    };
    std::vector<float> recording (88200);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.tone_hz << " Hz at " << c.host_rate << " Hz, Size " << c.size);
        for (std::size_t i = 0; i < recording.size(); ++i)
            recording[i] = (float)std::sin (2.0 * juce::MathConstants<double>::pi * c.tone_hz * (double)i / reference_rate);
        const double factor = c.host_rate / reference_rate * c.size;
        const auto derived = FastConvolution::resample (recording, 100.0, factor);

        // Stretching lowers the pitch: the tone plays at tone * 100 / size.
        const double played_hz = c.tone_hz * 100.0 / c.size;
        const bool kept = played_hz < 0.45 * c.host_rate;
        if (kept)
        {
            // The tone itself (the window's scalloping aside).
            EXPECT_NEAR (strongest_line_db (derived, c.host_rate, 0.0, 0.0), 0.0, 0.5);
            EXPECT_LT (strongest_line_db (derived, c.host_rate, played_hz, 60.0 * c.host_rate / 16384.0), -100.0);
        }
        else
        {
            // Above the host's Nyquist frequency: nothing of it may remain, folded or not.
            EXPECT_LT (strongest_line_db (derived, c.host_rate, 0.0, 0.0), -100.0);
        }
    }
}

TEST (EngineDerivation, DerivedResponseIsNotDelayed)
{
    // A smooth pulse well inside every passband, off the sample grid.
    constexpr double centre = 2000.3;
    constexpr double width = 12.0;
    std::vector<float> recording (6000);
    for (std::size_t i = 0; i < recording.size(); ++i)
        recording[i] = (float)std::exp (-0.5 * std::pow (((double)i - centre) / width, 2.0));

    // Output samples per recorded sample: host rates, and Sizes from 20 % to 200 %.
    for (const double ratio : {48000.0 / 44100.0, 96000.0 / 44100.0, 0.5, 2.0 * 48000.0 / 44100.0, 0.2 * 48000.0 / 44100.0})
    {
        SCOPED_TRACE (ratio);
        const auto derived = FastConvolution::resample (recording, 100.0, 100.0 * ratio);
        double moment = 0.0, mass = 0.0;
        for (std::size_t i = 0; i < derived.size(); ++i)
        {
            moment += (double)i * derived[i];
            mass += derived[i];
        }
        EXPECT_NEAR (moment / mass, centre * ratio, 0.01);
    }
}

TEST (EngineDerivation, ALimitedDerivationIsTheStartOfTheFullOne)
{
    const auto recording = decaying_noise (60000, 11);
    for (const double factor : {330.0, 45.0, 108.84353741496598})
    {
        SCOPED_TRACE (factor);
        const auto full = FastConvolution::resample (recording, 100.0, factor);
        const auto limit = full.size() / 3;
        const auto limited = response_decoding::resample (recording, 100.0, factor, limit);
        ASSERT_EQ (limited.size(), limit);
        float largest_difference = 0.0f, peak_value = 0.0f;
        for (std::size_t i = 0; i < limit; ++i)
        {
            largest_difference = std::max (largest_difference, std::abs (limited[i] - full[i]));
            peak_value = std::max (peak_value, std::abs (full[i]));
        }
        EXPECT_LE (largest_difference, 1e-6f * peak_value);
    }
}

TEST (EngineDerivation, AResponseCutShortFadesOut)
{
    // 539,620 samples at 192 kHz and Size 200: the last 15,396 do not fit the engine.
    FastConvolution engine;
    engine.prepare (192000.0, 512);
    std::vector<float> recording (61972, 0.25f);
    load (engine, recording, recording);
    engine.stretch (100.0, 200.0, true);
    ASSERT_EQ (engine.kernel_length(), 524224u);

    std::vector<double> impulse (524224 + 64, 0.0);
    impulse[0] = 1.0;
    const auto out = run (engine, impulse, impulse, 4096);
    const double level = gain_for (200.0, 192000.0) * 0.25;
    // Untouched until 10 ms (1,920 samples) before the end, then down to nothing.
    EXPECT_NEAR (out.left[524224 - 1920 - 10], level, 1e-4 * level);
    EXPECT_NEAR (out.left[524224 - 960], 0.5 * level, 0.01 * level);
    EXPECT_LT (std::abs (out.left[524223]), 1e-5 * level);
    EXPECT_LT (std::abs (out.left[524224]), 1e-6 * level);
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
