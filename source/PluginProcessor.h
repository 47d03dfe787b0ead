#pragma once

#include "AnalysisFeed.h"
#include "Microphones.h"
#include "PresetManager.h"
#include "ResponseLoader.h"
#include "SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The LOFTMERE plug-in as the host sees it: identity, buses, the eight parameters, the
// signal chain, the analysis feed for the spectra and the saved state.
class AudioPluginAudioProcessor final : public juce::AudioProcessor, private juce::Timer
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

    // The room's length at the current rate and Size, plus the pre-delay. Any thread.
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
    static constexpr int default_microphone = Microphones::default_index;

    // The name of the one host program; presets are files, not host programs.
    static const juce::String program_name;

    FastConvolution& engine() noexcept { return chain.engine; }

    FFT input_fft;
    FFT output_fft;
    juce::AudioProcessorValueTreeState parameters;
    Utilities::PresetManager preset_manager{parameters};

    // Index (0..22) of the chosen room microphone. Any thread.
    std::atomic<int> selected_mic{default_microphone};

    // Chooses a microphone: stores its index and has its response loaded in the background.
    // An index that names no microphone chooses the default one. Any thread but the audio thread.
    void select_microphone (int index);

    // The same, returning once the response is in force (restoring a session or a preset:
    // the next block already plays the stored room).
    void select_microphone_now (int index);

    // The microphone whose response the engine plays (-1 before the first load), and a wait
    // for pending loads, for tools and tests.
    int loaded_microphone() const noexcept { return response_loader.loaded(); }
    int response_loads() const noexcept { return response_loader.load_count(); }
    bool wait_for_response (int timeout_ms = 10000) const { return response_loader.wait_until_idle (timeout_ms); }

    // Loads a preset and plays its microphone (the default one when it names none). Message
    // thread. False, changing nothing, when the preset is missing or unreadable.
    bool load_preset (const juce::String& name);

    // The microphone index a state document carries: the default one when it is missing, not
    // a number or outside 0..22.
    static int microphone_in (const juce::ValueTree& state);

private:
    void update_parameters() noexcept;
    ChainSettings current_settings() const noexcept;
    void apply_restored_size();
    void announce_parameter_values();
    void timerCallback() override;

    SignalChain chain;
    ResponseLoader response_loader{chain.engine};
    // The tail the host was last told of (message thread).
    double announced_tail = 0.0;

    std::atomic<float>* input_value = nullptr;
    std::atomic<float>* output_value = nullptr;
    std::atomic<float>* mix_value = nullptr;
    std::atomic<float>* high_cut_value = nullptr;
    std::atomic<float>* low_cut_value = nullptr;
    std::atomic<float>* drive_value = nullptr;
    std::atomic<float>* pre_delay_value = nullptr;
    std::atomic<float>* size_value = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
