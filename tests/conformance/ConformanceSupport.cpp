/*
 * Gives the conformance tests their host set-ups, repeatable input, block schedules and
 * comparisons. A test typically loads a plug-in for a set-up, runs a signal through it in place
 * with a schedule, then compares the buffers. Signals and random schedules depend only on their
 * arguments, seed included, so two passes can be compared bit for bit. Loading and state helpers
 * record a test failure themselves and then return null or an empty or unedited result, so callers
 * still have to check before using one.
 */
#include "ConformanceSupport.h"

#include <cmath>
#include <cstring>

namespace conformance
{
std::string describe (const HostSetup& setup)
{
    return std::string (host::format_name (setup.format)) + " " + (setup.channels == 1 ? "mono" : "stereo") + " at " +
           std::to_string ((int)setup.rate) + " Hz";
}

// GoogleTest finds this by argument-dependent lookup and prints the set-up in words instead of raw
// bytes.
void PrintTo (const HostSetup& setup, std::ostream* out) { *out << describe (setup); }

// Kept apart from describe() because GoogleTest accepts only letters, digits and underscores in a
// parameter's name.
std::string setup_label (const testing::TestParamInfo<HostSetup>& info)
{
    const auto& setup = info.param;
    return std::string (host::format_name (setup.format)) + (setup.channels == 1 ? "_mono_" : "_stereo_") +
           std::to_string ((int)setup.rate);
}

std::vector<HostSetup> all_setups()
{
    std::vector<HostSetup> setups;
    // Three set-ups for each rate; LV2 is covered in stereo only.
    for (const auto rate : sample_rates)
    {
        setups.push_back ({host::Format::vst3, rate, 2});
        setups.push_back ({host::Format::vst3, rate, 1});
        setups.push_back ({host::Format::lv2, rate, 2});
    }
    return setups;
}

juce::AudioBuffer<float> test_signal (int channels, int length, int silence, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();
    // Channels are filled one after the other from a single generator, so a mono signal equals the
    // first channel of a stereo one with the same length, silence and seed.
    for (int c = 0; c < channels; ++c)
    {
        auto* samples = audio.getWritePointer (c);
        for (int i = silence; i < length; ++i)
            samples[i] = noise (random);
        // Full-scale clicks of either sign: the steepest steps the filters and the drive see.
        for (int i = silence + 100 + 37 * c; i < length; i += 4001)
            samples[i] = (i / 4001) % 2 == 0 ? 1.0f : -1.0f;
    }
    return audio;
}

Schedule fixed_blocks (int length, int size)
{
    Schedule schedule;
    // The last block takes what is left: length 10 in blocks of 4 gives 4, 4, 2. The size must be
    // positive or the loop never ends.
    for (int done = 0; done < length; done += size)
        schedule.push_back (std::min (size, length - done));
    return schedule;
}

Schedule random_blocks (int length, int smallest, int largest, std::uint32_t seed, int zero_every)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> sizes (smallest, largest);
    Schedule schedule;
    for (int done = 0, count = 0; done < length; ++count)
    {
        // Empty calls are extra entries and do not count as blocks: with zero_every at 8 they come
        // before blocks 0, 8, 16 and so on, with 1 before every block, and with 0 not at all.
        if (zero_every > 0 && count % zero_every == 0)
            schedule.push_back (0);
        // Cutting the last draw to the remainder keeps the sum equal to the length. Sizes drawn
        // should be at least 1, so that each turn makes progress.
        const auto size = std::min (sizes (random), length - done);
        schedule.push_back (size);
        done += size;
    }
    return schedule;
}

std::unique_ptr<juce::AudioPluginInstance> load (host::PluginHost& plugin_host, const HostSetup& setup, int block)
{
    juce::String error;
    auto plugin = plugin_host.load_built (setup.format, setup.rate, block, error);
    EXPECT_NE (plugin, nullptr) << describe (setup) << ": " << error;
    if (plugin == nullptr)
        return nullptr;

    // The layout is set before prepareToPlay, so that the plug-in is prepared for the channel
    // count under test.
    const auto set = setup.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    const auto accepted = plugin->setBusesLayout (layout);
    EXPECT_TRUE (accepted) << describe (setup) << ": layout refused";
    if (!accepted)
        return nullptr;

    plugin->prepareToPlay (setup.rate, block);
    return plugin;
}

void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, const Schedule& schedule)
{
    juce::MidiBuffer midi;
    int start = 0;
    for (const auto size : schedule)
    {
        // This buffer only refers to the samples in `audio`, so the plug-in's output replaces its
        // input there. A size of 0 still makes a call but does not move `start`. The sizes must
        // not add up to more than the buffer holds, as nothing checks it here.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, size);
        plugin.processBlock (block, midi);
        start += size;
    }
}

testing::AssertionResult finite_and_bounded (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (const auto x = audio.getSample (c, i); !std::isfinite (x) || std::abs (x) >= output_limit)
                return testing::AssertionFailure()
                       << "channel " << c << " sample " << i << " of " << audio.getNumSamples() << " is " << x;
    return testing::AssertionSuccess();
}

testing::AssertionResult identical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return testing::AssertionFailure() << "different shapes";
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (std::memcmp (actual.getReadPointer (c) + i, expected.getReadPointer (c) + i, sizeof (float)) != 0)
            {
                double worst = 0.0;
                // Covers the rest of this channel only. A NaN difference leaves `worst` as it was,
                // because std::max keeps its first argument then.
                for (int j = i; j < actual.getNumSamples(); ++j)
                    worst = std::max (worst, std::abs ((double)actual.getSample (c, j) - expected.getSample (c, j)));
                return testing::AssertionFailure()
                       << "channel " << c << " first differs at sample " << i << " of " << actual.getNumSamples()
                       << " (" << actual.getSample (c, i) << " instead of " << expected.getSample (c, i)
                       << "); largest difference " << worst;
            }
    return testing::AssertionSuccess();
}

std::vector<juce::AudioProcessorParameter*> parameters_of (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> found;
    for (const auto& id : parameter_ids)
    {
        // A parameter that is not found keeps its place as a null pointer, so positions still
        // match parameter_ids, which apply() relies on.
        found.push_back (host::find_parameter (plugin, id));
        EXPECT_NE (found.back(), nullptr) << id;
    }
    return found;
}

void apply (juce::AudioPluginInstance& plugin, const Settings& settings)
{
    const auto parameters = parameters_of (plugin);
    // Values pair with parameters by position, on JUCE's normalised 0 to 1 scale. A shorter
    // settings list leaves the remaining parameters untouched.
    for (size_t i = 0; i < parameters.size() && i < settings.size(); ++i)
        if (parameters[i] != nullptr)
            parameters[i]->setValue (settings[i]);
}

namespace
{
// The plug-in's current state with one edit made to its document.
template <typename Edit>
juce::MemoryBlock edited_state (juce::AudioPluginInstance& plugin, host::Format format, Edit&& edit)
{
    const auto current = host::read_plugin_state (plugin, format);
    auto xml = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int)current.getSize());
    EXPECT_NE (xml, nullptr) << "the plug-in gave no state";
    juce::MemoryBlock block;
    if (xml == nullptr)
        return block;
    // The edit reaches only the returned copy; the plug-in changes once the caller loads that
    // block into it.
    edit (*xml);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

juce::MemoryBlock state_with_microphone (juce::AudioPluginInstance& plugin, host::Format format, int microphone)
{
    // The number is written unchecked, so a state naming a microphone that does not exist can be
    // made too.
    return edited_state (plugin, format, [&] (juce::XmlElement& xml) { xml.setAttribute ("selected_microphone", microphone); });
}

juce::MemoryBlock
state_with_value (juce::AudioPluginInstance& plugin, host::Format format, const juce::String& id, float value)
{
    return edited_state (plugin,
                         format,
                         [&] (juce::XmlElement& xml)
                         {
                             // Searches the root's direct children only. If none has this id, the
                             // failure is recorded and the state comes back unedited.
                             auto* parameter = xml.getChildByAttribute ("id", id);
                             EXPECT_NE (parameter, nullptr) << "the state has no " << id;
                             if (parameter != nullptr)
                                 parameter->setAttribute ("value", value);
                         });
}

int microphone_of (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    // Unreadable data and a missing attribute both give -1, which cannot be told from a stored -1.
    return xml == nullptr ? -1 : xml->getIntAttribute ("selected_microphone", -1);
}
} // namespace conformance
