// Many instances in one process, one after another and side by side: none leaves anything
// behind for the next or hears another.

#include "ConformanceSupport.h"

#include <array>
#include <map>

namespace
{
using namespace conformance;

struct Kind
{
    host::Format format;
    int channels;
};

std::string kind_name (const Kind& kind)
{
    return std::string (host::format_name (kind.format)) + (kind.channels == 1 ? "_mono" : "_stereo");
}

std::string kind_label (const testing::TestParamInfo<Kind>& info) { return kind_name (info.param); }

class Instances : public testing::TestWithParam<Kind>
{
protected:
    host::PluginHost plugin_host;
};
} // namespace

// Twenty instances made, played and destroyed in turn, each at the next of the rates: every
// one plays what the first at its rate played.
TEST_P (Instances, ComeAndGoTwentyTimes)
{
    const auto kind = GetParam();
    std::map<double, juce::AudioBuffer<float>> first_at_rate;

    for (int round = 0; round < 20; ++round)
    {
        const HostSetup setup{kind.format, sample_rates[(size_t)round % sample_rates.size()], kind.channels};
        auto plugin = load (plugin_host, setup);
        ASSERT_NE (plugin, nullptr) << "round " << round;

        auto audio = test_signal (setup.channels, 4 * max_block, 0, 17);
        process (*plugin, audio, fixed_blocks (audio.getNumSamples(), max_block));
        plugin->releaseResources();
        plugin.reset();

        EXPECT_TRUE (finite_and_bounded (audio)) << describe (setup) << ", round " << round;
        if (const auto first = first_at_rate.find (setup.rate); first != first_at_rate.end())
            EXPECT_TRUE (identical (audio, first->second)) << describe (setup) << ", round " << round;
        else
            first_at_rate.emplace (setup.rate, audio);
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds,
                          Instances,
                          testing::Values (Kind{host::Format::vst3, 2},
                                           Kind{host::Format::vst3, 1},
                                           Kind{host::Format::lv2, 2}),
                          kind_label);

namespace
{
// Four sessions that differ in everything: microphone (one in each room, and the last), every
// control, and the rate (two groups of four cover the seven rates).
struct Session
{
    int microphone;
    Settings settings;
};
const Session sessions[]{
    {0, {0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}},
    {9, {0.8f, 1.0f, 0.1f, 0.4f, 0.3f, 0.6f, 0.2f, 0.4f}},
    {18, {0.3f, 0.6f, 0.9f, 0.8f, 0.6f, 0.3f, 0.9f, 0.7f}},
    {22, {1.0f, 0.5f, 0.3f, 0.2f, 0.9f, 0.9f, 0.5f, 1.0f}},
};
constexpr int count = (int)std::size (sessions);

struct Group
{
    Kind kind;
    std::array<double, count> rates;
};

std::string group_label (const testing::TestParamInfo<Group>& info)
{
    return kind_name (info.param.kind) + "_from_" + std::to_string ((int)info.param.rates[0]);
}

std::vector<Group> groups()
{
    std::vector<Group> all;
    for (const auto& kind : {Kind{host::Format::vst3, 2}, Kind{host::Format::vst3, 1}, Kind{host::Format::lv2, 2}})
    {
        all.push_back ({kind, {22050.0, 44100.0, 48000.0, 88200.0}});
        all.push_back ({kind, {96000.0, 192000.0, 384000.0, 48000.0}});
    }
    return all;
}

class SideBySide : public testing::TestWithParam<Group>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> open_session (const HostSetup& setup, const Session& session)
    {
        auto plugin = load (plugin_host, setup);
        if (plugin == nullptr)
            return nullptr;
        EXPECT_TRUE (host::write_plugin_state (
            *plugin, setup.format, state_with_microphone (*plugin, setup.format, session.microphone)));
        apply (*plugin, session.settings);
        return plugin;
    }

    host::PluginHost plugin_host;
};
} // namespace

// Four instances processing in turn, block by block, each play what one instance alone plays
// with the same session. Blocks of 2,048 to 4,096 samples keep every instance to a few dozen
// calls, so no Size change is under way in the background while they are compared.
TEST_P (SideBySide, FourInstancesPlayWhatEachPlaysAlone)
{
    const auto& group = GetParam();
    std::vector<HostSetup> setups;
    std::vector<Schedule> schedules;
    for (int i = 0; i < count; ++i)
    {
        setups.push_back ({group.kind.format, group.rates[(size_t)i], group.kind.channels});
        schedules.push_back (
            random_blocks ((int)(setups.back().rate / 4), max_block / 2, max_block, 41 + (std::uint32_t)i));
    }
    const auto input = [&] (int i)
    { return test_signal (group.kind.channels, (int)(setups[(size_t)i].rate / 4), 0, 50 + (std::uint32_t)i); };

    std::vector<juce::AudioBuffer<float>> alone;
    for (int i = 0; i < count; ++i)
    {
        auto plugin = open_session (setups[(size_t)i], sessions[i]);
        ASSERT_NE (plugin, nullptr);
        alone.push_back (input (i));
        process (*plugin, alone.back(), schedules[(size_t)i]);
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    std::vector<juce::AudioBuffer<float>> together;
    for (int i = 0; i < count; ++i)
    {
        plugins.push_back (open_session (setups[(size_t)i], sessions[i]));
        ASSERT_NE (plugins.back(), nullptr);
        together.push_back (input (i));
    }

    // Block n of every instance before block n + 1 of any; instances with shorter schedules
    // finish early.
    juce::MidiBuffer midi;
    std::array<int, count> start{};
    for (size_t n = 0;; ++n)
    {
        bool any = false;
        for (int i = 0; i < count; ++i)
        {
            const auto& schedule = schedules[(size_t)i];
            if (n >= schedule.size())
                continue;
            any = true;
            juce::AudioBuffer<float> block (
                together[(size_t)i].getArrayOfWritePointers(), group.kind.channels, start[(size_t)i], schedule[n]);
            plugins[(size_t)i]->processBlock (block, midi);
            start[(size_t)i] += schedule[n];
        }
        if (!any)
            break;
    }

    for (int i = 0; i < count; ++i)
    {
        EXPECT_TRUE (finite_and_bounded (together[(size_t)i])) << describe (setups[(size_t)i]) << ", instance " << i;
        EXPECT_TRUE (identical (together[(size_t)i], alone[(size_t)i]))
            << describe (setups[(size_t)i]) << ", instance " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Groups, SideBySide, testing::ValuesIn (groups()), group_label);
