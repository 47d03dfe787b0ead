// The processor object itself: what the host-facing wrappers cannot show.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float) (c + 1) * 0.001f * (float) (i % 700) - 0.3f);
    return buffer;
}
} // namespace

TEST (Processor, RefusesADisabledInput)
{
    AudioPluginAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

TEST (Processor, PreparingSetsTheRateOfBothAnalysisRecords)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.input_fft.get_sample_rate(), 44100.0f);
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.input_fft.get_sample_rate(), 96000.0f);
    EXPECT_EQ (processor.output_fft.get_sample_rate(), 96000.0f);
}

TEST (Processor, BypassLeavesAudioUntouchedAndFeedsBothRecordsAlike)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = ramp (2, 512);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));

    for (int i = 0; i < 512; ++i)
    {
        float in = 0.0f, out = 0.0f;
        ASSERT_TRUE (processor.input_fft.pull (in));
        ASSERT_TRUE (processor.output_fft.pull (out));
        ASSERT_EQ (in, original.getSample (0, i));
        ASSERT_EQ (out, in);
    }
}

TEST (Processor, PublishesTheLeftInputAndOutputWhileProcessing)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 10000);
    auto buffer = ramp (2, 10000);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // Nobody reads: each record keeps the first 8191 samples and drops the rest.
    EXPECT_EQ (processor.input_fft.num_queued(), 8191);
    EXPECT_EQ (processor.output_fft.num_queued(), 8191);
    float out = 0.0f;
    for (int i = 0; i < 8191; ++i)
    {
        ASSERT_TRUE (processor.output_fft.pull (out));
        ASSERT_EQ (out, buffer.getSample (0, i)) << i;
    }
}

TEST (Processor, StateRoundTripKeepsParametersPresetNameAndMicrophone)
{
    AudioPluginAudioProcessor source;
    source.parameters.getParameter ("Mix")->setValueNotifyingHost (0.8f);
    source.parameters.getParameter ("Pre Delay")->setValueNotifyingHost (0.5f);
    source.set_current_preset_name ("Hall");
    source.selected_mic = 12;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    AudioPluginAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (restored.parameters.getRawParameterValue ("Mix")->load(), 80.0f, 1e-4f);
    EXPECT_NEAR (restored.parameters.getRawParameterValue ("Pre Delay")->load(), 0.5f, 1e-6f);
    EXPECT_EQ (restored.get_current_preset_name(), "Hall");
    EXPECT_EQ (restored.selected_mic.load(), 12);
}

TEST (Processor, BadStateBlocksChangeNothing)
{
    AudioPluginAudioProcessor processor;
    processor.parameters.getParameter ("Mix")->setValueNotifyingHost (0.6f);
    processor.set_current_preset_name ("Mine");
    processor.selected_mic = 7;

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("other"), foreign);
    const std::string not_xml = "VC2!\x05\x00\x00\x00<op \x00";
    const std::vector<juce::MemoryBlock> blocks {
        {}, juce::MemoryBlock (8, true), juce::MemoryBlock ("hello world, not a state", 24), foreign,
        juce::MemoryBlock (not_xml.data(), not_xml.size()),
    };
    for (const auto& block : blocks)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_NEAR (processor.parameters.getRawParameterValue ("Mix")->load(), 60.0f, 1e-4f);
        EXPECT_EQ (processor.get_current_preset_name(), "Mine");
        EXPECT_EQ (processor.selected_mic.load(), 7);
    }
}
