// Host automation, bypass and microphone changes between blocks, and settings a session starts
// with: the output stays finite and bounded, bypassed blocks pass the input through, and every
// setting is heard from the first block.

#include "ConformanceSupport.h"

namespace
{
using namespace conformance;

class Automation : public testing::TestWithParam<HostSetup>
{
protected:
    host::PluginHost plugin_host;
};

// Extremes come up as often as values in between: that is where gains and filters go wrong.
float random_value (std::mt19937& random)
{
    const auto pick = std::uniform_int_distribution<int> (0, 3) (random);
    return pick == 0 ? 0.0f : pick == 1 ? 1.0f : std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
}
} // namespace

TEST_P (Automation, EveryBlockStaysFiniteAndBoundedAndBypassPassesTheInput)
{
    const auto& setup = GetParam();
    auto plugin = load (plugin_host, setup);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = parameters_of (*plugin);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    // 0.3 s, and at the lower rates enough for a few dozen blocks.
    const auto length = std::max ((int)(setup.rate * 0.3), 65536);
    const auto input = test_signal (setup.channels, length, 0, 5);
    auto output = input;
    const auto schedule = random_blocks (length, 1, max_block, 21, 5);

    std::mt19937 random (31);
    juce::MidiBuffer midi;
    int start = 0, block_count = 0, bypassed_blocks = 0, switches = 0;
    for (const auto size : schedule)
    {
        // A microphone switch every sixth block, as a host writes a state between two
        // callbacks; then the automation for the block, every fourth block bypassed.
        if (block_count % 6 == 5)
        {
            const auto microphone = (7 * ++switches) % 23;
            ASSERT_TRUE (host::write_plugin_state (
                *plugin, setup.format, state_with_microphone (*plugin, setup.format, microphone)));
            EXPECT_EQ (microphone_of (host::read_plugin_state (*plugin, setup.format)), microphone);
        }
        for (auto* parameter : parameters)
            parameter->setValue (random_value (random));
        const bool bypassed = block_count % 4 == 3;
        bypass->setValue (bypassed ? 1.0f : 0.0f);

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), setup.channels, start, size);
        plugin->processBlock (block, midi);

        juce::AudioBuffer<float> sent (
            const_cast<float* const*> (input.getArrayOfReadPointers()), setup.channels, start, size);
        ASSERT_TRUE (finite_and_bounded (block))
            << describe (setup) << ", block " << block_count << " at sample " << start;
        if (bypassed)
        {
            EXPECT_TRUE (identical (block, sent)) << describe (setup) << ", bypassed block " << block_count;
            ++bypassed_blocks;
        }
        start += size;
        ++block_count;
    }
    EXPECT_GT (bypassed_blocks, 3);
}

INSTANTIATE_TEST_SUITE_P (Hosts, Automation, testing::ValuesIn (all_setups()), setup_label);

namespace
{
class FirstBlock : public testing::TestWithParam<HostSetup>
{
protected:
    host::PluginHost plugin_host;
};

std::vector<HostSetup> setups_where (bool (*wanted) (const HostSetup&))
{
    std::vector<HostSetup> setups;
    for (const auto& setup : all_setups())
        if (wanted (setup))
            setups.push_back (setup);
    return setups;
}

std::vector<HostSetup> low_and_high_rates()
{
    return setups_where ([] (const HostSetup& s) { return s.rate == 48000.0 || s.rate == 384000.0; });
}
} // namespace

// A session opens with its settings in force: restored before the first block, each one changes
// what that block plays. (The defaults: Input 0 dB, Mix 25 %, Size 50 %, no Pre Delay, cuts
// open, no Drive, Output 0 dB.)
TEST_P (FirstBlock, PlaysEverySettingTheSessionOpensWith)
{
    const auto& setup = GetParam();
    struct Case
    {
        const char* id;
        float value;
    };
    const Case cases[]{
        {"Input", -6.0f},
        {"Mix", 90.0f},
        {"Size", 0.0f},
        {"Size", 100.0f},
        {"Pre Delay", 0.5f},
        {"Low Cut", 0.8f},
        {"High Cut", 0.2f},
        {"Drive", 80.0f},
        {"Output", -6.0f},
    };

    const auto play_first_block = [&] (const Case* change)
    {
        auto plugin = load (plugin_host, setup);
        auto audio = test_signal (setup.channels, max_block, 0, 3);
        if (plugin == nullptr)
            return audio;
        if (change != nullptr)
            EXPECT_TRUE (host::write_plugin_state (
                *plugin, setup.format, state_with_value (*plugin, setup.format, change->id, change->value)));
        process (*plugin, audio, {max_block});
        return audio;
    };

    const auto by_default = play_first_block (nullptr);
    for (const auto& c : cases)
    {
        const auto output = play_first_block (&c);
        EXPECT_TRUE (finite_and_bounded (output)) << describe (setup) << ", " << c.id << " at " << c.value;
        EXPECT_FALSE (identical (output, by_default))
            << describe (setup) << ": " << c.id << " at " << c.value << " plays the same first block as the default";
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, FirstBlock, testing::ValuesIn (low_and_high_rates()), setup_label);

namespace
{
class Hostile : public FirstBlock
{
};

std::vector<HostSetup> each_format_at_48k()
{
    return setups_where ([] (const HostSetup& s) { return s.rate == 48000.0 && s.channels == 2; });
}
} // namespace

// A host (or a damaged session) hands a parameter a value that is not a number: the plug-in
// takes the parameter's default instead, plays on and saves a number.
TEST_P (Hostile, AutomationThatIsNotANumberBecomesTheDefault)
{
    const auto& setup = GetParam();
    auto plugin = load (plugin_host, setup);
    ASSERT_NE (plugin, nullptr);
    for (auto* parameter : parameters_of (*plugin))
    {
        SCOPED_TRACE (parameter->getName (64).toStdString());
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());
        auto audio = test_signal (setup.channels, 2048, 0, 4);
        process (*plugin, audio, fixed_blocks (2048, 256));
        EXPECT_TRUE (finite_and_bounded (audio)) << describe (setup);
    }
    // The session the host saves holds numbers only (the host's own copy of what it sent is
    // its business).
    const auto saved = host::read_plugin_state (*plugin, setup.format);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan")) << xml->toString();
}

INSTANTIATE_TEST_SUITE_P (Hosts, Hostile, testing::ValuesIn (each_format_at_48k()), setup_label);
