#include "PluginProcessor.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"

const juce::Identifier AudioPluginAudioProcessor::mic_id { "selected_microphone" };
const juce::String AudioPluginAudioProcessor::program_name { "Default" };

namespace
{
juce::String parameter_id (std::string_view id) { return { id.data(), id.size() }; }

const juce::Identifier preset_name_id { "presetName" };

int valid_microphone_or_default (const juce::var& value)
{
    const auto text = value.toString().trim();
    if (text.isEmpty() || ! text.containsOnly ("-0123456789"))
        return AudioPluginAudioProcessor::default_microphone;
    const auto index = text.getIntValue();
    return juce::isPositiveAndBelow (index, AudioPluginAudioProcessor::number_of_microphones)
               ? index
               : AudioPluginAudioProcessor::default_microphone;
}
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("op"), create_parameter_layout())
{
    input_value = parameters.getRawParameterValue (parameter_id (ParameterIds::input));
    output_value = parameters.getRawParameterValue (parameter_id (ParameterIds::output));
    mix_value = parameters.getRawParameterValue (parameter_id (ParameterIds::mix));
    high_cut_value = parameters.getRawParameterValue (parameter_id (ParameterIds::high_cut));
    low_cut_value = parameters.getRawParameterValue (parameter_id (ParameterIds::low_cut));
    drive_value = parameters.getRawParameterValue (parameter_id (ParameterIds::drive));
    pre_delay_value = parameters.getRawParameterValue (parameter_id (ParameterIds::pre_delay));
    size_value = parameters.getRawParameterValue (parameter_id (ParameterIds::size));
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor() = default;

const juce::String AudioPluginAudioProcessor::getName() const { return JucePlugin_Name; }

void AudioPluginAudioProcessor::prepareToPlay (double sample_rate, int maximum_block_size)
{
    input_fft.set_sample_rate ((float) sample_rate);
    output_fft.set_sample_rate ((float) sample_rate);
    chain.prepare (sample_rate, maximum_block_size);
}

void AudioPluginAudioProcessor::releaseResources()
{
    chain.release();
}

void AudioPluginAudioProcessor::update_parameters() noexcept
{
    ChainSettings settings;
    settings.input_db = input_value->load (std::memory_order_relaxed);
    settings.output_db = output_value->load (std::memory_order_relaxed);
    settings.pre_delay = pre_delay_value->load (std::memory_order_relaxed);
    settings.mix_percent = mix_value->load (std::memory_order_relaxed);
    settings.high_cut = high_cut_value->load (std::memory_order_relaxed);
    settings.low_cut = low_cut_value->load (std::memory_order_relaxed);
    settings.drive_percent = drive_value->load (std::memory_order_relaxed);
    settings.size_percent = size_value->load (std::memory_order_relaxed);
    chain.update (settings);
}

void AudioPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals no_denormals;
    update_parameters();
    const auto right_channel = getTotalNumInputChannels() != 1 ? 1 : 0;
    chain.process (buffer, right_channel, input_fft, output_fft);
}

void AudioPluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals no_denormals;
    SignalChain::feed_bypassed (buffer, input_fft, output_fft);
}

double AudioPluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool AudioPluginAudioProcessor::acceptsMidi() const { return false; }
bool AudioPluginAudioProcessor::producesMidi() const { return false; }
bool AudioPluginAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool AudioPluginAudioProcessor::hasEditor() const { return true; }

int AudioPluginAudioProcessor::getNumPrograms() { return 1; }
int AudioPluginAudioProcessor::getCurrentProgram() { return 0; }
void AudioPluginAudioProcessor::setCurrentProgram (int) {}
const juce::String AudioPluginAudioProcessor::getProgramName (int) { return program_name; }
void AudioPluginAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::String AudioPluginAudioProcessor::get_current_preset_name() const
{
    const std::scoped_lock lock (preset_name_lock);
    return current_preset_name;
}

void AudioPluginAudioProcessor::set_current_preset_name (const juce::String& name)
{
    const std::scoped_lock lock (preset_name_lock);
    current_preset_name = name;
}

void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty (preset_name_id, get_current_preset_name(), nullptr);
    state.setProperty (mic_id, selected_mic.load(), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int size_in_bytes)
{
    const auto xml = getXmlFromBinary (data, size_in_bytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    const auto restored = juce::ValueTree::fromXml (*xml);
    if (! restored.isValid())
        return;

    if (restored.hasProperty (preset_name_id))
        set_current_preset_name (restored.getProperty (preset_name_id).toString());

    if (restored.hasProperty (mic_id))
        selected_mic = valid_microphone_or_default (restored.getProperty (mic_id));

    parameters.replaceState (restored);
}

bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
