#pragma once

#include "AnalysisFeed.h"
#include "Microphones.h"
#include "PresetManager.h"
#include "ResponseLoader.h"
#include "SignalChain.h"
#include "UserResponse.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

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

private:
    // Held while an LV2 host tears the processor down on its own thread: JUCE's LV2 wrapper
    // runs the message thread beside it, whose timers (the parameter state's and ours) would
    // otherwise still fire into members already gone. Declared first, so released last.
    std::unique_ptr<juce::MessageManagerLock> teardown_lock;

public:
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

    // Saves the live settings, the room and microphone, and the user's own response (if one is
    // loaded) as a preset. Message thread. False when the name is not allowed or the file could
    // not be written.
    bool save_preset (const juce::String& name);

    // The user's own response: null until one is loaded. It stays, selectable, while a room
    // plays, until another replaces it. Any thread but the audio thread.
    std::shared_ptr<const UserResponse> own_response() const;
    // Whether it, rather than a room microphone, is what plays.
    bool plays_own_response() const noexcept { return playing_own_response.load(); }

    // Reads a response file in the background and plays it. Then `own_response_changes`
    // broadcasts (on the message thread) and `own_response_error` says what went wrong (empty
    // when it plays). A file that cannot be played changes nothing else. Any thread but the
    // audio thread.
    void load_response_file (const juce::File& file);
    juce::String own_response_error() const;
    juce::ChangeBroadcaster own_response_changes;

    // Plays the loaded response again (after a room played). Nothing when none is loaded.
    void play_own_response();

    // State document names: the element holding the user's response, and the root property
    // that says it plays.
    static const juce::Identifier own_response_plays_id;

private:
    void update_parameters() noexcept;
    ChainSettings current_settings() const noexcept;
    void apply_restored_size();
    void announce_parameter_values();
    void timerCallback() override;

    void own_response_read (const UserResponseResult& result);
    void add_own_response_to (juce::ValueTree& state) const;
    // Takes the response element out of a restored state or preset and keeps it as the user's
    // own; returns it when the state says it plays.
    std::shared_ptr<const UserResponse> take_own_response_from (juce::ValueTree& state, bool keep_when_absent);

    SignalChain chain;

    mutable std::mutex own_response_lock;
    std::shared_ptr<const UserResponse> loaded_own_response; // under own_response_lock
    juce::ValueTree own_response_state;                       // its copy for sessions, ditto
    juce::String last_own_response_error;                     // ditto
    std::atomic<bool> playing_own_response{false};
    std::atomic<bool> session_changed{false}; // tell the host on the message thread

    ResponseLoader response_loader{chain.engine, [this] (const UserResponseResult& result) { own_response_read (result); }};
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
