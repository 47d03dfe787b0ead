// Hosts choose block sizes freely and change them from call to call; they prepare again at
// another rate and release and resume. None of that may change what the plug-in plays.

#include "ConformanceSupport.h"

namespace
{
using namespace conformance;

// 65,536 samples reach every partition level of the engine (its largest partitions start at
// 16,384 samples) at every rate, and in blocks of 4,096 stay within a few dozen calls.
constexpr int signal_length = 65536;

struct Pattern
{
    const char* name;
    Schedule (*schedule) (int length);
};

// The reference pass is one in blocks of 4,096; every pattern here must give the same samples.
const Pattern patterns[]{
    {"blocks of 1", [] (int n) { return fixed_blocks (n, 1); }},
    {"blocks of 17", [] (int n) { return fixed_blocks (n, 17); }},
    {"blocks of 64", [] (int n) { return fixed_blocks (n, 64); }},
    {"blocks of 480", [] (int n) { return fixed_blocks (n, 480); }},
    {"random sizes up to 4096", [] (int n) { return random_blocks (n, 1, max_block, 11); }},
    {"random sizes up to 4096, an empty call before every 8th",
     [] (int n) { return random_blocks (n, 1, max_block, 12, 8); }},
    {"random sizes up to 64, an empty call before each", [] (int n) { return random_blocks (n, 1, 64, 13, 1); }},
};

class BlockSizes : public testing::TestWithParam<HostSetup>
{
protected:
    juce::AudioBuffer<float> played (const Schedule& schedule)
    {
        auto plugin = load (plugin_host, GetParam());
        auto audio = test_signal (GetParam().channels, signal_length);
        if (plugin != nullptr)
            process (*plugin, audio, schedule);
        return audio;
    }

    host::PluginHost plugin_host;
};
} // namespace

TEST_P (BlockSizes, GiveTheSameOutputBitForBit)
{
    const auto reference = played (fixed_blocks (signal_length, max_block));
    ASSERT_TRUE (finite_and_bounded (reference)) << describe (GetParam()) << ", blocks of 4096";

    for (const auto& pattern : patterns)
    {
        const auto output = played (pattern.schedule (signal_length));
        EXPECT_TRUE (finite_and_bounded (output)) << describe (GetParam()) << ", " << pattern.name;
        EXPECT_TRUE (identical (output, reference)) << describe (GetParam()) << ", " << pattern.name;
    }
}

// Preparing again (at another rate first, or after releasing) starts the plug-in as new: what it
// played before leaves nothing behind. The signal opens with silence, as a host's transport does.
TEST_P (BlockSizes, PreparingAgainStartsAfresh)
{
    const auto& setup = GetParam();
    const auto length = (int)(setup.rate / 4);
    const auto schedule = fixed_blocks (length, max_block);
    const auto input = test_signal (setup.channels, length, 1024);

    auto expected = input;
    {
        auto fresh = load (plugin_host, setup);
        ASSERT_NE (fresh, nullptr);
        process (*fresh, expected, schedule);
    }

    struct Case
    {
        const char* name;
        double first_rate; // played at first, then the set-up's rate
        bool release_between;
    };
    const double other_rate = setup.rate == 48000.0 ? 96000.0 : 48000.0;
    const Case cases[]{
        {"prepared at another rate, then again", other_rate, false},
        {"released, then prepared again", setup.rate, true},
    };

    for (const auto& c : cases)
    {
        auto plugin = load (plugin_host, {setup.format, c.first_rate, setup.channels});
        ASSERT_NE (plugin, nullptr);
        auto before = test_signal (setup.channels, 8 * max_block, 0, 99);
        process (*plugin, before, fixed_blocks (before.getNumSamples(), max_block));
        EXPECT_TRUE (finite_and_bounded (before)) << describe (setup) << ", " << c.name;

        if (c.release_between)
            plugin->releaseResources();
        plugin->prepareToPlay (setup.rate, max_block);

        auto output = input;
        process (*plugin, output, schedule);
        EXPECT_TRUE (finite_and_bounded (output)) << describe (setup) << ", " << c.name;
        EXPECT_TRUE (identical (output, expected)) << describe (setup) << ", " << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, BlockSizes, testing::ValuesIn (all_setups()), setup_label);
