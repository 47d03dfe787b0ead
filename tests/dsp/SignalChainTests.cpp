// The chain against its maths: gains, drive, the two Butterworth sections, the pre-delay,
// mono handling, and bad host input and controls, which must never leave it stuck.

#include "SignalChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <numbers>

namespace
{
constexpr double rate = 48000.0;

// Every channel carries the same sine, starting at phase 0, which lets the mono test compare its
// one channel with either stereo channel.
juce::AudioBuffer<float> sine (double frequency, double amplitude, int length, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float) (amplitude * std::sin (2.0 * std::numbers::pi * frequency * i / rate)));
    return buffer;
}

// One chain with its settings and feeds. The same settings go to prepare and to the update before
// each block, and the chain's state carries over between calls of process, so a test that needs a
// fresh start builds a new Rig.
struct Rig
{
    explicit Rig (const ChainSettings& settings, double sample_rate = rate, int block = 512)
    {
        chain.prepare (sample_rate, block, settings);
        this->settings = settings;
    }

    void process (juce::AudioBuffer<float>& buffer, int block = 512)
    {
        // With one channel the right index is 0, so the chain is given the same channel for both
        // sides.
        const auto right = buffer.getNumChannels() > 1 ? 1 : 0;
        for (int start = 0; start < buffer.getNumSamples(); start += block)
        {
            const auto count = std::min (block, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
            chain.update (settings);
            chain.process (view, right, input_feed, output_feed);
        }
    }

    SignalChain chain;
    ChainSettings settings;
    FFT input_feed;
    FFT output_feed;
};

double peak (const juce::AudioBuffer<float>& buffer, int channel, int from)
{
    double result = 0.0;
    for (int i = from; i < buffer.getNumSamples(); ++i)
        result = std::max (result, (double) std::abs (buffer.getSample (channel, i)));
    return result;
}

ChainSettings dry_only()
{
    ChainSettings s;
    s.mix_percent = 0.0f;
    return s;
}
} // namespace

TEST (SignalChain, GainsScaleByTheirDecibels)
{
    struct Case
    {
        float input_db;
        float output_db;
        double expected_ratio;
    };
    // The expected ratios are 10^(dB / 20) of the summed gains: -12 dB gives 0.2512, 12 dB gives
    // 3.9811, and 6 - 6 = 0 dB gives 1.
    const Case cases[] { { -12.0f, 0.0f, 0.251188643 }, { 0.0f, 12.0f, 3.981071706 }, { 6.0f, -6.0f, 1.0 } };

    const auto reference_input = sine (1000.0, 0.1, 24000);
    auto reference = reference_input;
    // The reference passes through the chain as well, at the default gains, so the filters' own
    // effect on the tone cancels in the ratio.
    Rig (dry_only()).process (reference);

    for (const auto& c : cases)
    {
        auto settings = dry_only();
        settings.input_db = c.input_db;
        settings.output_db = c.output_db;
        auto gained = reference_input;
        Rig (settings).process (gained);
        EXPECT_NEAR (peak (gained, 0, 12000) / peak (reference, 0, 12000), c.expected_ratio, 1e-4)
            << c.input_db << " dB in, " << c.output_db << " dB out";
    }
}

TEST (SignalChain, MixZeroIsTheDrySignalThroughTwoButterworthSections)
{
    // The sections are bilinear transforms of analogue Butterworth filters prewarped at their
    // cutoffs, so their steady-state gain at f is that of the analogue filter at the warped
    // frequency.
    auto warped = [] (double f, double fc) { return std::tan (std::numbers::pi * f / rate) / std::tan (std::numbers::pi * fc / rate); };
    auto expected_gain = [&] (double f)
    {
        // Each section is of second order with gain 1 / sqrt (2) at its cutoff. For f = 20, h is 1
        // and the result 0.707; for f = 40, h is about 2 and 4 / sqrt (17) gives 0.970. At 10000
        // Hz the warping matters: l is 0.206 instead of 0.5, so the gain is 0.999 where unwarped
        // frequencies would give 0.970.
        const auto h = warped (f, 20.0), l = warped (f, 20000.0);
        return (h * h / std::sqrt (1.0 + std::pow (h, 4.0))) / std::sqrt (1.0 + std::pow (l, 4.0));
    };

    for (const auto frequency : { 20.0, 40.0, 1000.0, 10000.0, 20000.0 })
    {
        // Two seconds are rendered and only the second one is measured, since the 20 Hz section
        // needs time to settle.
        auto buffer = sine (frequency, 0.5, (int) rate * 2);
        Rig (dry_only()).process (buffer);
        EXPECT_NEAR (peak (buffer, 0, (int) rate) / 0.5, expected_gain (frequency), 2e-3) << frequency << " Hz";
        EXPECT_NEAR (peak (buffer, 1, (int) rate) / 0.5, expected_gain (frequency), 2e-3) << frequency << " Hz";
    }
}

TEST (SignalChain, DriveBlendsTowardsTanh)
{
    const auto input = sine (1000.0, 0.3, 4800);
    auto clean = input;
    Rig (dry_only()).process (clean);

    for (const auto drive : { 50.0f, 100.0f })
    {
        auto settings = dry_only();
        settings.drive_percent = drive;
        auto driven = input;
        Rig (settings).process (driven);

        const double r = drive * 0.01;
        double worst = 0.0;
        for (int i = 1000; i < input.getNumSamples(); ++i)
        {
            // The blend is checked on the finished dry output, sample by sample, so it holds only
            // while drive acts after both filters and without memory. For y = 0.2 at drive 50, r
            // is 0.5 and the result 0.2 + 0.5 * (0.7616 - 0.2) = 0.4808; at drive 100 it is tanh
            // (1) = 0.7616.
            const double y = clean.getSample (0, i);
            worst = std::max (worst, std::abs (driven.getSample (0, i) - (y + r * (std::tanh (5.0 * y) - y))));
        }
        EXPECT_LT (worst, 1e-6) << "Drive " << drive;
    }
}

TEST (SignalChain, MonoGivesTheStereoResult)
{
    auto settings = dry_only();
    settings.drive_percent = 40.0f;
    auto stereo = sine (440.0, 0.4, 4096, 2);
    auto mono = sine (440.0, 0.4, 4096, 1);
    Rig (settings).process (stereo);
    Rig (settings).process (mono);

    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (1, i)) << i;
}

TEST (SignalChain, EmptyBlockWritesAndPublishesNothing)
{
    Rig rig (ChainSettings {});
    juce::AudioBuffer<float> empty (2, 0);
    rig.process (empty);
    EXPECT_EQ (rig.input_feed.num_queued(), 0);
    EXPECT_EQ (rig.output_feed.num_queued(), 0);
}

TEST (SignalChain, NonFiniteInputIsTakenAsSilence)
{
    ChainSettings settings;
    settings.mix_percent = 100.0f;
    settings.drive_percent = 30.0f;
    Rig rig (settings);

    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();
    // All other samples are 0, so an output that is not exactly 0 can only stem from these three.
    // The check covers the whole buffer, because a NaN kept in a filter's state would come back in
    // every later sample.
    buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 7, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 9, -std::numeric_limits<float>::infinity());
    rig.process (buffer, 64);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0f) << c << ", " << i;
}

TEST (SignalChain, HugeFiniteInputIsHeldWithinBoundsAndNeverPoisonsTheChain)
{
    ChainSettings settings;
    settings.mix_percent = 60.0f;
    // 12 dB is a factor of 3.98, and 3.0e38 times that exceeds the largest float, about 3.4e38, so
    // an unbounded sample would overflow single precision.
    settings.input_db = 12.0f;
    settings.low_cut = 0.5f;
    settings.high_cut = 0.5f;
    settings.pre_delay = 0.3f;

    auto hostile = sine (440.0, 0.5, 9600);
    auto bounded = hostile;
    // The twin buffer holds 1.0e6 with the same sign at the same positions. Equal outputs then
    // show that a huge sample acts exactly like one at that bound, also in what the filters and
    // the delay give out later.
    for (const auto [at, huge] : {std::pair{100, 3.0e38f}, std::pair{2000, -3.4e38f}, std::pair{5000, 1.0e30f}})
        for (int c = 0; c < 2; ++c)
        {
            hostile.setSample (c, at, huge);
            bounded.setSample (c, at, huge > 0.0f ? 1.0e6f : -1.0e6f);
        }
    Rig (settings).process (hostile, 256);
    Rig (settings).process (bounded, 256);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hostile.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (hostile.getSample (c, i))) << c << ", " << i;
            ASSERT_EQ (hostile.getSample (c, i), bounded.getSample (c, i)) << c << ", " << i;
        }
}

TEST (SignalChain, ControlsThatAreNotNumbersAreTakenAsTheirDefaults)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Pointers to members let one loop spoil a single control at a time while the others keep
    // their defaults.
    float ChainSettings::*controls[] = {&ChainSettings::input_db, &ChainSettings::mix_percent, &ChainSettings::size_percent,
                                        &ChainSettings::pre_delay, &ChainSettings::low_cut, &ChainSettings::high_cut,
                                        &ChainSettings::drive_percent, &ChainSettings::output_db};
    auto expected = sine (300.0, 0.5, 4096);
    Rig (ChainSettings{}).process (expected);

    for (std::size_t k = 0; k < std::size (controls); ++k)
        for (const float bad : {nan, inf, -inf})
        {
            SCOPED_TRACE (testing::Message() << "control " << k << " = " << bad);
            ChainSettings settings;
            settings.*controls[k] = bad;
            auto buffer = sine (300.0, 0.5, 4096);
            Rig (settings).process (buffer);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (0, i), expected.getSample (0, i)) << i;
        }
}

TEST (ChainParts, EachStartsAgainFromSilenceAfterAValueThatIsNotANumber)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto signal = [] (int i) { return StereoSample{std::sin (0.05 * i), std::cos (0.03 * i)}; };

    // Smoothers: a current value that is not a number jumps to the target.
    Smoother<double> smoother;
    smoother.target = 0.7;
    smoother.current = nan;
    // A step from current towards target would stay NaN for good, since arithmetic on a NaN gives
    // a NaN; hence the jump, which must already show in this first call.
    EXPECT_EQ (smoother.advanced(), 0.7);

    // Cut filters: after the bad sample, the same as a section that never saw it.
    CutFilter hit, fresh;
    for (auto* filter : {&hit, &fresh})
    {
        filter->rate = rate;
        // Current equals target, so the additional sample that hit receives cannot put its cutoff
        // out of step with fresh.
        filter->cutoff.target = filter->cutoff.current = 800.0;
    }
    // After this call hit must be back in the silent state of a new filter, which fresh is still
    // in.
    hit.processed ({nan, 0.0});
    for (int i = 0; i < 500; ++i)
    {
        const auto a = hit.processed (signal (i));
        const auto b = fresh.processed (signal (i));
        ASSERT_EQ (a.low_pass.left, b.low_pass.left) << i;
        ASSERT_EQ (a.high_pass.right, b.high_pass.right) << i;
    }

    // The pre-delay: the bad sample goes in as silence.
    Delay<float> with_nan, with_zero;
    for (auto* delay : {&with_nan, &with_zero})
    {
        delay->prepare (rate, 512);
        delay->time.target = delay->time.current = 37.4f;
    }
    for (int i = 0; i < 500; ++i)
    {
        const auto a = with_nan.processed (i == 3 ? StereoSample{nan, nan} : signal (i));
        const auto b = with_zero.processed (i == 3 ? StereoSample{} : signal (i));
        ASSERT_EQ (a.left, b.left) << i;
        ASSERT_EQ (a.right, b.right) << i;
    }
}

TEST (SignalChain, HighCutStaysStableBelowHalfALowRate)
{
    // At 22050 Hz a 20 kHz High Cut lies above half the rate.
    ChainSettings settings = dry_only();
    // Above half the rate the prewarped tangent turns negative, tan (pi * 20000 / 22050) being
    // about -0.30, and a section built on it would be unstable, so its output would grow without
    // limit.
    Rig rig (settings, 22050.0);
    juce::Random random (42);
    juce::AudioBuffer<float> noise (2, 22050 * 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    rig.process (noise);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            ASSERT_TRUE (std::abs (noise.getSample (c, i)) < 4.0f) << c << ", " << i;
}

TEST (SignalChain, BypassFeedsBothRecordsWithTheUntouchedInput)
{
    FFT input_feed, output_feed;
    auto buffer = sine (300.0, 0.7, 1000);
    const auto original = buffer;
    SignalChain::feed_bypassed (buffer, input_feed, output_feed);

    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), original.getSample (1, i));
        float in = 0.0f, out = 0.0f;
        ASSERT_TRUE (input_feed.pull (in));
        ASSERT_TRUE (output_feed.pull (out));
        ASSERT_EQ (in, original.getSample (0, i));
        ASSERT_EQ (out, in);
    }
}

TEST (PreDelay, FullSettingDelaysByThreeHundredMillisecondsAfterItsGlide)
{
    Delay<float> delay;
    delay.prepare (48000.0, 512);
    // Floats near 14400 are about 0.001 apart, so a step of 0.005 times the remaining distance is
    // rounded away once that distance is below about 0.1. This is why the check after the glide
    // allows 0.25.
    delay.time.coefficient = 0.005f;
    // 48 samples per millisecond times exp (5.7071104) - 1, which is 300, gives 14400. The factor
    // 1.0 is the control's full setting; at 0 the formula gives no delay.
    delay.time.target = (48000.0f * 0.001f) * (std::exp (5.7071104f * 1.0f) - 1.0f);
    ASSERT_NEAR (delay.time.target, 14400.0f, 0.01f);

    // Let the delay time glide to its target, then send one impulse.
    for (int i = 0; i < 20000; ++i)
        delay.processed ({});
    // The single-precision glide settles within a tenth of a sample of its target.
    ASSERT_NEAR (delay.time.current, delay.time.target, 0.25f);

    // Stays -1 when no output passes 0.5, which the last check then rejects; otherwise the loop
    // ends at the first such sample.
    int arrival = -1;
    for (int i = 0; i < 20000 && arrival < 0; ++i)
    {
        const auto out = delay.processed (i == 0 ? StereoSample { 1.0, -1.0 } : StereoSample {});
        if (std::abs (out.left) > 0.5)
        {
            arrival = i;
            EXPECT_NEAR (out.right, -out.left, 1e-6);
        }
    }
    EXPECT_NEAR (arrival, 14400, 1);
}

TEST (PreDelay, ZeroReturnsTheSampleJustPushed)
{
    Delay<float> delay;
    // No delay time is set, so the default applies, and each sample must come back from the very
    // call that pushes it.
    delay.prepare (44100.0, 64);
    for (int i = 0; i < 10; ++i)
    {
        const StereoSample in { 0.1 * i, -0.2 * i };
        const auto out = delay.processed (in);
        ASSERT_NEAR (out.left, in.left, 1e-6);
        ASSERT_NEAR (out.right, in.right, 1e-6);
    }
}
