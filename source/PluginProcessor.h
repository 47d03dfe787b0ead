#pragma once

#include "AnalysisFeed.h"
#include "SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

// The LOFTMERE plug-in as the host sees it: identity, buses, the eight parameters, the
// signal chain, the analysis feed for the spectra and the saved state.
class AudioPluginAudioProcessor final : public juce::AudioProcessor
{
public:
    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sample_rate, int maximum_block_size) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size_in_bytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The state property that carries the microphone index.
    static const juce::Identifier mic_id;
    static constexpr int default_microphone = 5;
    static constexpr int number_of_microphones = 23;

    // The name of the one host program; presets are files, not host programs.
    static const juce::String program_name;

    FastConvolution& engine() noexcept { return chain.engine; }

    FFT input_fft;
    FFT output_fft;
    juce::AudioProcessorValueTreeState parameters;

    // Index (0..22) of the chosen room microphone. Any thread.
    std::atomic<int> selected_mic { default_microphone };

    // Current preset name; read and written by the host's threads and the message thread,
    // never by the audio thread.
    juce::String get_current_preset_name() const;
    void set_current_preset_name (const juce::String& name);

private:
    void update_parameters() noexcept;

    SignalChain chain;

    std::atomic<float>* input_value = nullptr;
    std::atomic<float>* output_value = nullptr;
    std::atomic<float>* mix_value = nullptr;
    std::atomic<float>* high_cut_value = nullptr;
    std::atomic<float>* low_cut_value = nullptr;
    std::atomic<float>* drive_value = nullptr;
    std::atomic<float>* pre_delay_value = nullptr;
    std::atomic<float>* size_value = nullptr;

    mutable std::mutex preset_name_lock;
    juce::String current_preset_name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
