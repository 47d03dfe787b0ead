// The plug-in's state through the built VST3 and LV2, as a DAW saves and reopens a session.

#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// Saves a state from one instance of the built plug-in, restores it into a second, and identifies
// the microphone by ear, so to speak: an impulse is played and its output compared with the
// recordings. The order of this table is the microphone numbering stored in the state, so entry 12
// is "C - R2.2.WAV". The comparison assumes wet sound at the recorded length without pre-delay,
// which the saved state sets.
const char* const response_files[]{
    "E - R1.2.WAV", "F1 - R1.2.WAV",    "G - R1.1.WAV",       "B - R1.2.WAV",     "Centre - R1.2.WAV",
    "C - R1.2.WAV", "A - R1.2.WAV",     "D - R1.1.WAV",       "Booth - R1.2.WAV", "Ledge 2 - R2.2.WAV",
    "B - R2.2.WAV", "D - R2.1.WAV",     "C - R2.2.WAV",       "Booth - R2.2.WAV", "F - R2.2.WAV",
    "A - R2.2.WAV", "E - R2.2.WAV",     "Ledge 1 - R2.2.WAV", "B - R3.2.WAV",     "C - R3.2.WAV",
    "A - R3.2.WAV", "Booth - R3.2.WAV", "D - R3.2.WAV",
};

// The buffer starts silent, so a recording shorter than length ends in zeros and the result always
// has length samples. The reader takes over the stream, hence the release.
std::vector<float> left_channel_of_response (int index, int length)
{
    juce::WavAudioFormat wav;
    const auto file =
        juce::File (LOFTMERE_RESOURCES_DIR).getChildFile ("responses").getChildFile (response_files[index]);
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    if (reader != nullptr)
        reader->read (&audio, 0, juce::jmin (length, (int)reader->lengthInSamples), 0, true, true);
    return {audio.getReadPointer (0), audio.getReadPointer (0) + length};
}

// The response the plug-in plays: its output for a unit impulse, wet only, at 44.1 kHz and
// Size 44.4 % (the room at its recorded length).
std::vector<float> impulse_response_of (juce::AudioPluginInstance& plugin, int length)
{
    plugin.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 512)
    {
        // A view into buffer, not a copy: the plug-in replaces the impulse with its output in
        // place. The last block may be shorter; a length of 64 makes a single block of 64.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (512, length - start));
        plugin.processBlock (block, midi);
    }
    plugin.releaseResources();
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + length};
}

// Normalised correlation: 1 for equal shapes at whatever level, so Output at -3 dB does not
// disturb it. {1, 2} against {2, 4} gives 10 / sqrt (5 * 20) = 1. Silence gives 0, avoiding a
// division by zero. Both vectors must have the same length.
double similarity (const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (double)a[i] * b[i];
        aa += (double)a[i] * a[i];
        bb += (double)b[i] * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}

int microphone_heard (const std::vector<float>& output)
{
    // At the recorded length the derived response is the recording itself.
    const auto& heard = output;
    int best = -1;
    // Starting from 0 means that only a positive match counts: silent output returns -1. A tie
    // keeps the lower index.
    double best_similarity = 0.0;
    for (int index = 0; index < 23; ++index)
        if (const auto s = similarity (heard, left_channel_of_response (index, (int)heard.size())); s > best_similarity)
        {
            best_similarity = s;
            best = index;
        }
    return best;
}

juce::MemoryBlock state_block (const juce::String& xml)
{
    juce::MemoryBlock block;
    // Wraps the XML in JUCE's binary form, which getXmlFromBinary reads back. The parse result is
    // dereferenced unchecked, so the text has to be well-formed.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

class HostState : public testing::TestWithParam<host::Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto plugin = plugin_host.load_built (GetParam(), 44100.0, 512, error);
        // ASSERT_NE cannot be used in a function that returns a value, so callers assert on the
        // result themselves before using it.
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    host::PluginHost plugin_host;
};

std::string format_label (const testing::TestParamInfo<host::Format>& info) { return host::format_name (info.param); }
} // namespace

TEST_P (HostState, SessionComesBackWithParametersPresetNameAndMicrophone)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    // Mix 100 leaves out the dry sound and Size 44.44444 is the recorded length. The cuts are
    // positions from 0 to 1, here at their outer ends.
    const auto saved_by_user = state_block (R"(<op presetName="Drum Room" selected_microphone="12">
        <PARAM id="Input" value="0"/><PARAM id="Mix" value="100"/><PARAM id="Size" value="44.44444"/>
        <PARAM id="Pre Delay" value="0"/><PARAM id="Low Cut" value="0"/><PARAM id="High Cut" value="1"/>
        <PARAM id="Drive" value="0"/><PARAM id="Output" value="-3"/></op>)");
    ASSERT_TRUE (host::write_plugin_state (*first, GetParam(), saved_by_user));

    // What the host stores for the session, handed to a fresh instance.
    const auto session = host::read_plugin_state (*first, GetParam());
    // The first instance is gone before the second loads, so what comes back can come only from
    // the session block.
    first.reset();
    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    ASSERT_TRUE (host::write_plugin_state (*reopened, GetParam(), session));

    // LV2 hosts hand a restored state over with the next audio callback.
    impulse_response_of (*reopened, 64);

    // This reads the saved block itself; the checks on the parameters and the sound below cover
    // the reopened instance.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int)session.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Drum Room");
    EXPECT_EQ (xml->getIntAttribute ("selected_microphone"), 12);

    auto* output = host::find_parameter (*reopened, "Output");
    auto* mix = host::find_parameter (*reopened, "Mix");
    ASSERT_NE (output, nullptr);
    // Output runs from -12 to 12 dB, so -3 dB is (-3 + 12) / 24 = 0.375.
    EXPECT_NEAR (output->getValue(), 9.0f / 24.0f, 1e-4f);
    EXPECT_NEAR (mix->getValue(), 1.0f, 1e-6f);

    // No window was ever opened: the stored microphone plays all the same.
    EXPECT_EQ (microphone_heard (impulse_response_of (*reopened, 4096)), 12);
}

// Runs the session test once for each format, with the format's name in the test's name.
INSTANTIATE_TEST_SUITE_P (Formats, HostState, testing::Values (host::Format::vst3, host::Format::lv2), format_label);
