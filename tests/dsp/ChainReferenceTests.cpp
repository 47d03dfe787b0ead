// The chain's block-wise stages against the per-sample chain they replace (ReferenceChain): the
// same output within 1e-6 of its peak for still and automated controls, at the controls'
// transparent ends and away from them, whatever the block sizes; and the stages on their own
// against their per-sample forms.

#include "AllocationGuard.h"
#include "ReferenceChain.h"
#include "SignalChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int length = 36000;

response_decoding::Recording decaying_noise_response()
{
    // The fixed seed gives every run the same response, so both chains load identical data. One
    // generator serves both channels in turn, so the channels differ from each other.
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    response_decoding::Recording recording;
    recording.sample_rate = rate;
    for (int c = 0; c < 2; ++c)
    {
        std::vector<float> channel (4800);
        // The envelope falls by a factor of e every 700 samples: at the last sample, 4799, it is
        // exp (-6.86), about 0.001, so the response ends near silence instead of being cut off.
        for (std::size_t i = 0; i < channel.size(); ++i)
            channel[i] = noise (random) * (float)std::exp (-(double)i / 700.0);
        recording.channels.push_back (std::move (channel));
    }
    return recording;
}

// Noise, a low tone, a high tone and a small offset, so every section has something to remove.
juce::AudioBuffer<float> programme()
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            // Time is counted at 48000 Hz whatever rate the chain is prepared for, so the same
            // samples go in at each host rate; at 96000 Hz the 55 Hz tone is in effect 110 Hz.
            const auto t = (double)i / rate;
            buffer.setSample (c,
                              i,
                              noise (random) +
                                  (float)(0.3 * std::sin (2.0 * std::numbers::pi * 55.0 * t) +
                                          0.2 * std::sin (2.0 * std::numbers::pi * (9000.0 + 3000.0 * c) * t)) +
                                  0.05f);
        }
    return buffer;
}

// The controls for the block starting at a sample.
using Schedule = std::function<ChainSettings (int start)>;

// Block sizes that put control changes and the end of every glide at odd places in a block.
std::vector<int> ragged_blocks()
{
    // The pattern adds up to 2274 samples and repeats until length is covered. After 15 rounds
    // 34110 samples are placed, eight more sizes make 35296, and the next entry, 1024, is cut to
    // the 704 that remain.
    const int pattern[]{128, 1, 77, 512, 33, 128, 300, 7, 1024, 64};
    std::vector<int> sizes;
    for (int total = 0, k = 0; total < length; ++k)
    {
        sizes.push_back (std::min (pattern[k % std::size (pattern)], length - total));
        total += sizes.back();
    }
    return sizes;
}

// Plays the programme through a fresh chain of either type; the two need only share the engine,
// prepare, update and process interface. Each block gets its update before its process, and the
// output replaces the input in buffer, so samples beyond the last block are returned unprocessed.
template <typename Chain>
juce::AudioBuffer<float> run (const Schedule& schedule, const std::vector<int>& blocks, int max_block, double host_rate)
{
    Chain chain;
    EXPECT_TRUE (chain.engine.load_response (decaying_noise_response()));
    chain.prepare (host_rate, max_block, schedule (0));
    FFT input_feed, output_feed;
    auto buffer = programme();
    int start = 0;
    for (const auto size : blocks)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, size);
        chain.update (schedule (start));
        chain.process (view, 1, input_feed, output_feed);
        start += size;
    }
    return buffer;
}

// The largest difference between the chains' outputs, relative to the reference's peak.
double
relative_difference (const Schedule& schedule, const std::vector<int>& blocks, int max_block, double host_rate = rate)
{
    // Both chains get the same schedule, blocks and freshly generated input, so a difference can
    // only come from their processing. Samples that the blocks leave out are untouched in both
    // buffers and add nothing to worst.
    const auto expected = run<reference_chain::ReferenceChain> (schedule, blocks, max_block, host_rate);
    const auto actual = run<SignalChain> (schedule, blocks, max_block, host_rate);
    double peak = 0.0, worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            peak = std::max (peak, (double)std::abs (expected.getSample (c, i)));
            worst = std::max (worst, (double)std::abs (actual.getSample (c, i) - expected.getSample (c, i)));
        }
    // Two silent outputs would agree perfectly, and a peak of 0 would make the division
    // meaningless, so the reference must have a real level. A worst difference of 4e-7 against a
    // peak of 0.5 gives 8e-7.
    EXPECT_GT (peak, 0.01);
    return worst / peak;
}

ChainSettings with (std::function<void (ChainSettings&)> change)
{
    ChainSettings settings;
    change (settings);
    return settings;
}

struct Case
{
    std::string name;
    // Called with the position of a block's first sample, so controls can change between blocks
    // but not within one.
    Schedule schedule;
};

Schedule still (ChainSettings settings)
{
    return [settings] (int) { return settings; };
}

// A control away from its default between two sample positions, at it before and after.
Schedule out_and_back (float ChainSettings::*control, float value, int from = 6000, int to = 20000)
{
    // Only the block's start is compared with from and to, so the change lands on a block
    // boundary. With blocks of 128 and the default range the value applies from sample 6016 to
    // 20095, with blocks of 4096 from 8192 to 20479.
    return [=] (int start)
    {
        ChainSettings settings;
        if (start >= from && start < to)
            settings.*control = value;
        return settings;
    };
}

std::vector<Case> cases()
{
    // The last entry has a second user: the allocation test takes cases().back() for its schedule,
    // so new cases belong before it.
    std::vector<Case> list{
        {"defaults", still ({})},
        {"drive 40", still (with ([] (auto& s) { s.drive_percent = 40.0f; }))},
        {"drive 100", still (with ([] (auto& s) { s.drive_percent = 100.0f; }))},
        {"mix 0", still (with ([] (auto& s) { s.mix_percent = 0.0f; }))},
        {"mix 100", still (with ([] (auto& s) { s.mix_percent = 100.0f; }))},
        {"cuts at their other ends",
         still (with (
             [] (auto& s)
             {
                 s.low_cut = 1.0f;
                 s.high_cut = 0.0f;
             }))},
        {"cuts in the middle",
         still (with (
             [] (auto& s)
             {
                 s.low_cut = 0.5f;
                 s.high_cut = 0.5f;
             }))},
        {"gains",
         still (with (
             [] (auto& s)
             {
                 s.input_db = -7.5f;
                 s.output_db = 11.0f;
             }))},
        {"pre-delay",
         still (with (
             [] (auto& s)
             {
                 s.pre_delay = 0.3f;
                 s.mix_percent = 60.0f;
             }))},
        {"everything away from rest",
         still (with (
             [] (auto& s) {
                 // The values go to the members in declaration order, as in the sweep below, so
                 // reordering ChainSettings would silently change what both cases test.
                 s = {4.0f, 70.0f, 80.0f, 0.15f, 0.3f, 0.6f, 25.0f, -3.0f};
             }))},
        {"drive out of 0 and back", out_and_back (&ChainSettings::drive_percent, 60.0f)},
        {"mix 0 to 100 and back",
         [] (int start)
         { return with ([&] (auto& s) { s.mix_percent = start >= 9000 && start < 22000 ? 100.0f : 0.0f; }); }},
        {"low cut off its end and back", out_and_back (&ChainSettings::low_cut, 0.4f)},
        {"high cut off its end and back", out_and_back (&ChainSettings::high_cut, 0.3f)},
        {"pre-delay out of 0 and back", out_and_back (&ChainSettings::pre_delay, 0.2f, 3000, 9000)},
        {"input gain step", out_and_back (&ChainSettings::input_db, -12.0f)},
        {"output gain step", out_and_back (&ChainSettings::output_db, 6.0f)},
        {"every control swept",
         [] (int start)
         {
             // t runs from 0 to just below 1, one step per block. Halfway, at sample 18000, it is
             // 0.5 and the list reads about -5.9, 50, 50, 0.1, 0.5, 0.5, 25, -2. The product t *
             // (1 - t) makes its control rise to 25 there and return towards 0.
             const auto t = (float)start / (float)length;
             return ChainSettings{6.0f * std::sin (9.0f * t),
                                  100.0f * t,
                                  50.0f,
                                  0.2f * t,
                                  t,
                                  1.0f - t,
                                  100.0f * t * (1.0f - t),
                                  -4.0f * t};
         }},
    };
    return list;
}
} // namespace

TEST (ChainAgainstReference, SameOutputForStillAndAutomatedControls)
{
    // 281 whole blocks of 128 cover 35968 samples and leave the last 32 out, while the ragged
    // sizes reach the end exactly.
    const auto blockings = {std::pair{std::string ("128"), std::vector<int> ((size_t)length / 128, 128)},
                            std::pair{std::string ("ragged"), ragged_blocks()}};
    for (const auto& [blocking, blocks] : blockings)
        for (const auto& c : cases())
        {
            SCOPED_TRACE (c.name + ", blocks " + blocking);
            EXPECT_LT (relative_difference (c.schedule, blocks, 1024), 1e-6);
        }
}

TEST (ChainAgainstReference, BlocksLongerThanTheScratchAreSplit)
{
    // A host block of 4096 with a maximum announced as 256: the chain works through it in
    // chunks of its scratch size.
    const std::vector<int> blocks ((size_t)length / 4096, 4096);
    // The eight blocks cover 32768 samples, and each is 16 times the announced maximum. Controls
    // still change once per host block, not once per chunk.
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_LT (relative_difference (c.schedule, blocks, 256), 1e-6);
    }
}

TEST (ChainAgainstReference, SameOutputAtOtherRates)
{
    // At 22050 Hz the High Cut's end lies above half the rate and is held below it.
    for (const auto host_rate : {22050.0, 44100.0, 96000.0})
        for (const auto& c : cases())
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << host_rate << " Hz");
            EXPECT_LT (relative_difference (c.schedule, ragged_blocks(), 1024, host_rate), 1e-6);
        }
}

TEST (ChainAgainstReference, ProcessingNeverAllocates)
{
    SignalChain chain;
    ASSERT_TRUE (chain.engine.load_response (decaying_noise_response()));
    chain.prepare (rate, 512, {});
    FFT input_feed, output_feed;
    auto buffer = programme();
    // The sweep hands the chain new control values for every block. Copying the schedule out here
    // keeps the building of the case list, which allocates, outside the guarded scope.
    const auto schedule = cases().back().schedule;
    ScopedAllocationGuard::reset_count();
    {
        ScopedAllocationGuard guard;
        for (int start = 0; start + 512 <= length; start += 512)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, 512);
            chain.update (schedule (start));
            chain.process (view, 1, input_feed, output_feed);
        }
    }
    EXPECT_EQ (ScopedAllocationGuard::allocations_seen(), 0);
}

TEST (ChainAgainstReference, FeedsCarryTheInputAndOutputOnceTheReaderCatchesUp)
{
    // A reader that starts late (a window opening) first gets what the full queue kept, then
    // the live signal without gaps.
    SignalChain chain;
    chain.prepare (rate, 512, {});
    FFT input_feed, output_feed;
    auto buffer = programme();
    std::vector<float> outputs;
    float sample = 0.0f;
    for (int start = 0; start + 512 <= length; start += 512)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, 512);
        chain.update ({});
        chain.process (view, 1, input_feed, output_feed);
        // Until the reader opens, nothing is pulled and the queue stays at its first 8191 samples.
        // The first block start at or past 20000 is 40 * 512 = 20480.
        if (start < 20000)
            continue;
        // The queue was still full while this block was processed, so the block's own output was
        // dropped and the drain yields only old samples. The loop below therefore finds nothing
        // this time, and collecting starts with sample 20992.
        if (start == 20480)
            while (output_feed.pull (sample))
                ; // what the full queue kept
        while (output_feed.pull (sample))
            outputs.push_back (sample);
    }
    // 70 blocks reach sample 35840; taking off 20480 and the dropped block of 512 leaves 14848
    // collected samples. The comparison after it relies on this alignment: output i belongs to
    // buffer sample 20992 + i.
    ASSERT_EQ ((int)outputs.size(), length / 512 * 512 - 20480 - 512);
    for (std::size_t i = 0; i < outputs.size(); ++i)
        ASSERT_EQ (outputs[i], buffer.getSample (0, 20480 + 512 + (int)i)) << i;
}

TEST (ChainParts, BlockPathsMatchTheirPerSampleForms)
{
    // The cut sections and the pre-delay against the per-sample stages of the reference,
    // through a glide and past its end, at block sizes that split it anywhere.
    std::mt19937 random (11);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<StereoSample> input (20000);
    for (auto& x : input)
        x = {noise (random), noise (random)};

    for (const double cutoff : {20.0, 300.0, 1000.0, 20000.0, 23900.0})
        for (const int block : {1, 64, 333})
        {
            SCOPED_TRACE (testing::Message() << cutoff << " Hz, blocks of " << block);
            // Two block filters are needed, because a low_pass or high_pass call carries its
            // filter's state and glide forward, while one call of the reference returns both
            // outputs for a sample.
            CutFilter low, high;
            reference_chain::CutFilter expected;
            for (auto* f : {&low, &high})
            {
                f->rate = rate;
                f->cutoff.current = 500.0;
                f->cutoff.target = cutoff;
            }
            expected.rate = rate;
            expected.cutoff.current = 500.0;
            expected.cutoff.target = cutoff;
            auto lows = input, highs = input;
            for (std::size_t start = 0; start < input.size(); start += (std::size_t)block)
            {
                const auto count = (int)std::min<std::size_t> ((std::size_t)block, input.size() - start);
                low.low_pass (lows.data() + start, count);
                high.high_pass (highs.data() + start, count);
            }
            double worst = 0.0;
            for (std::size_t i = 0; i < input.size(); ++i)
            {
                const auto out = expected.processed (input[i]);
                worst = std::max ({worst,
                                   std::abs (lows[i].left - out.low_pass.left),
                                   std::abs (lows[i].right - out.low_pass.right),
                                   std::abs (highs[i].left - out.high_pass.left),
                                   std::abs (highs[i].right - out.high_pass.right)});
            }
            EXPECT_LT (worst, 1e-9);
        }

    for (const float target : {0.0f, 0.3f, 1.0f, 37.0f, 37.4f, 14400.0f, 100000.0f, 250000.0f})
        for (const int block : {1, 64, 4096})
        {
            SCOPED_TRACE (testing::Message() << target << " samples, blocks of " << block);
            Delay<float> delay;
            reference_chain::Delay<float> expected;
            delay.prepare (rate, block);
            expected.prepare (rate, block);
            // Both delays get the same coefficient, start and target, so their delay times glide
            // in step; the exact comparison below would fail on the smallest difference between
            // them.
            delay.time.coefficient = expected.time.coefficient = 0.005f;
            delay.time.current = expected.time.current = 20.0f;
            delay.time.target = expected.time.target = target;
            std::vector<StereoSample> delayed (input.size());
            for (int round = 0; round < 12; ++round) // 240,000 samples: past the longest delay
                for (std::size_t start = 0; start < input.size(); start += (std::size_t)block)
                {
                    const auto count = (int)std::min<std::size_t> ((std::size_t)block, input.size() - start);
                    delay.process (input.data() + start, delayed.data() + start, count);
                    for (int i = 0; i < count; ++i)
                    {
                        const auto out = expected.processed (input[start + (std::size_t)i]);
                        // Exact equality, unlike the 1e-9 allowed to the filters: the block path
                        // must give the very values of the per-sample one.
                        ASSERT_EQ (delayed[start + (std::size_t)i].left, out.left)
                            << round << ", " << start + (std::size_t)i;
                        ASSERT_EQ (delayed[start + (std::size_t)i].right, out.right)
                            << round << ", " << start + (std::size_t)i;
                    }
                }
        }
}

TEST (ChainParts, SmootherComesToRestOnTheValueItWouldKeepGiving)
{
    for (const double target : {0.0, 1.0, 0.25, 3.981071705534972, 20000.0})
    {
        Smoother<double> smoother;
        smoother.current = 0.7;
        smoother.target = target;
        int steps = 0;
        // The cap turns a glide that never settles into a failed check instead of an endless loop.
        while (!smoother.is_still() && steps < 100000)
        {
            smoother.advanced();
            ++steps;
        }
        // Towards 0 the glide runs on through the subnormal numbers (when they are not flushed).
        ASSERT_LT (steps, target == 0.0 ? 4000 : 1000) << target;
        // The resting value may miss the target slightly, because steps can become too small to
        // change the number. What counts is that further steps return exactly this value, so a
        // caller can stop advancing a still smoother without changing the output.
        const auto rest = smoother.current;
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (smoother.advanced(), rest) << target;
        EXPECT_NEAR (rest, target, 1e-12 * std::max (1.0, target));

        // A new target starts a glide again.
        smoother.target = target + 1.0;
        EXPECT_FALSE (smoother.is_still());
    }
}
