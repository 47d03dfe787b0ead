/*
 * Connects the host to the signal chain and keeps the parameters, the chosen microphone and the
 * user's own response in step. Each block takes a snapshot of the parameter values for the chain,
 * while responses reach the engine through the loader, either queued or in force before the call
 * returns. Sessions and presets store the own response as a child element beside the parameters,
 * and restoring takes it out again before deciding what plays. Files the loader has read come back
 * on its own thread, so the response, its saved form and its error text share one mutex, and the
 * host hears of them later from the timer.
 */
#include "PluginProcessor.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "PluginEditor.h"
#include "StateXml.h"

// Written into sessions and presets by this text; with another text, saved documents would no
// longer yield their microphone.
const juce::Identifier AudioPluginAudioProcessor::mic_id{"selected_microphone"};
const juce::String AudioPluginAudioProcessor::program_name{"Default"};
const juce::Identifier AudioPluginAudioProcessor::own_response_plays_id{"own_response_plays"};

namespace
{
juce::String parameter_id (std::string_view id) { return {id.data(), id.size()}; }

// Reads an index from a state document, where it may be any text. " 7 " gives 7; "7.5" and "abc"
// fail the character check and give the default; "-3" passes that check and is turned down by
// valid_or_default.
int valid_microphone_or_default (const juce::var& value)
{
    const auto text = value.toString().trim();
    // A few digits at most: JUCE's reader overflows on a long run of them.
    if (text.isEmpty() || text.length() > 4 || !text.containsOnly ("-0123456789"))
        return AudioPluginAudioProcessor::default_microphone;
    const auto index = text.getIntValue();
    return Microphones::valid_or_default (index);
}
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("op"), create_parameter_layout())
{
    // The lookups by name happen once, here. The pointers belong to the parameter state and stay
    // good as long as it lives, so the audio thread only loads atomics. An ID the layout lacks
    // would give null, and later reads do not check for it.
    input_value = parameters.getRawParameterValue (parameter_id (ParameterIds::input));
    output_value = parameters.getRawParameterValue (parameter_id (ParameterIds::output));
    mix_value = parameters.getRawParameterValue (parameter_id (ParameterIds::mix));
    high_cut_value = parameters.getRawParameterValue (parameter_id (ParameterIds::high_cut));
    low_cut_value = parameters.getRawParameterValue (parameter_id (ParameterIds::low_cut));
    drive_value = parameters.getRawParameterValue (parameter_id (ParameterIds::drive));
    pre_delay_value = parameters.getRawParameterValue (parameter_id (ParameterIds::pre_delay));
    size_value = parameters.getRawParameterValue (parameter_id (ParameterIds::size));

    // A new instance plays the microphone it shows.
    response_loader.load_now (selected_mic);
    // Taken after the first load, so the first timer tick does not report the starting room as a
    // change.
    announced_tail = getTailLengthSeconds();
    // A new room, rate or Size changes the tail; hosts hear of it within a quarter second.
    startTimerHz (4);
}

// Stores the checked index, so a save straight afterwards already names the new room although its
// response is still on the way. The own response stays loaded and can be chosen again.
void AudioPluginAudioProcessor::select_microphone (int index)
{
    const auto valid = Microphones::valid_or_default (index);
    selected_mic = valid;
    playing_own_response = false;
    response_loader.request (valid);
}

// Does the same as select_microphone but waits for the load, so a restore can rely on the room
// being in force when it returns.
void AudioPluginAudioProcessor::select_microphone_now (int index)
{
    const auto valid = Microphones::valid_or_default (index);
    selected_mic = valid;
    playing_own_response = false;
    response_loader.load_now (valid);
}

std::shared_ptr<const UserResponse> AudioPluginAudioProcessor::own_response() const
{
    // The lock covers only the copying of the pointer. The caller's copy keeps that response alive
    // even if another replaces it meanwhile.
    const std::scoped_lock lock (own_response_lock);
    return loaded_own_response;
}

juce::String AudioPluginAudioProcessor::own_response_error() const
{
    const std::scoped_lock lock (own_response_lock);
    return last_own_response_error;
}

void AudioPluginAudioProcessor::load_response_file (const juce::File& file) { response_loader.request_file (file); }

void AudioPluginAudioProcessor::play_own_response()
{
    // Holds its own reference from here on, so a replacement on another thread cannot pull the
    // response away before it is queued. With none loaded, neither the flag nor the engine is
    // touched.
    if (auto response = own_response())
    {
        playing_own_response = true;
        response_loader.request (std::move (response));
    }
}

// Takes the result of a file read. A failure replaces only the error text: the earlier response,
// its saved form and what plays all stay.
void AudioPluginAudioProcessor::own_response_read (const UserResponseResult& result)
{
    // The loader's thread: a good file already plays.
    {
        const std::scoped_lock lock (own_response_lock);
        if (result.response != nullptr)
        {
            loaded_own_response = result.response;
            // The saved form is made once here and changes together with the response, so a save
            // never pairs one response with the data of another.
            own_response_state = user_response::to_state (*result.response);
            last_own_response_error = {};
        }
        else
        {
            last_own_response_error = result.error;
        }
    }
    if (result.response != nullptr)
    {
        // The host is not called from this thread; the flag leaves that to timerCallback.
        playing_own_response = true;
        session_changed = true;
    }
    // Sent for failures too, since listeners fetch the error text on this signal. The message is
    // posted, so they run on the message thread and outside the lock.
    own_response_changes.sendChangeMessage();
}

// Adds the response to a state about to be saved, together with whether it plays. Without a
// response neither is written, and take_own_response_from reads the missing property as 0.
void AudioPluginAudioProcessor::add_own_response_to (juce::ValueTree& state) const
{
    const std::scoped_lock lock (own_response_lock);
    if (loaded_own_response == nullptr)
        return;
    // A tree node can have only one parent, so a copy goes into the document and the kept one
    // stays free for the next save.
    state.appendChild (own_response_state.createCopy(), nullptr);
    state.setProperty (own_response_plays_id, playing_own_response.load() ? 1 : 0, nullptr);
}

// Edits the tree it is given, and through it any other handle to the same tree. With no element in
// the state, keep_when_absent decides whether the earlier response stays (presets) or is forgotten
// (sessions). The result is null unless the element could be read and the state says it plays.
std::shared_ptr<const UserResponse> AudioPluginAudioProcessor::take_own_response_from (juce::ValueTree& state,
                                                                                          bool keep_when_absent)
{
    // The live state keeps the parameters only: the response's copy lives here.
    auto element = state.getChildWithName (user_response::state_type);
    const bool plays = (int) state.getProperty (own_response_plays_id, 0) == 1;
    state.removeProperty (own_response_plays_id, nullptr);
    if (! element.isValid())
    {
        if (! keep_when_absent)
        {
            const std::scoped_lock lock (own_response_lock);
            loaded_own_response = nullptr;
            own_response_state = {};
            last_own_response_error = {};
        }
        return nullptr;
    }
    // The handle keeps the node alive after its removal, and without a parent it can be stored as
    // the saved form.
    state.removeChild (element, nullptr);

    // Decoding happens before the lock is taken, so other threads asking for the response do not
    // wait for it.
    auto result = user_response::from_state (element);
    {
        const std::scoped_lock lock (own_response_lock);
        if (result.response != nullptr)
        {
            loaded_own_response = result.response;
            own_response_state = element;
        }
        last_own_response_error = result.error;
    }
    return plays ? result.response : nullptr;
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // On the message thread no timer can fire during teardown, so the lock is needed only
    // elsewhere. The manager is looked up without creating one, as there is nothing to hold off if
    // none exists.
    if (wrapperType == wrapperType_LV2)
        if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
            messages != nullptr && !messages->isThisTheMessageThread())
            teardown_lock = std::make_unique<juce::MessageManagerLock>();
    // The timer base outlives the members, and a tick after their destruction would read a chain
    // and parameters that are gone.
    stopTimer();
}

const juce::String AudioPluginAudioProcessor::getName() const { return JucePlugin_Name; }

// The chain is prepared with the present settings, so it starts from the values in force instead
// of picking them up with the first block.
void AudioPluginAudioProcessor::prepareToPlay (double sample_rate, int maximum_block_size)
{
    input_fft.set_sample_rate ((float)sample_rate);
    output_fft.set_sample_rate ((float)sample_rate);
    chain.prepare (sample_rate, maximum_block_size, current_settings());
    if (wrapperType == wrapperType_LV2)
        announce_parameter_values();
}

void AudioPluginAudioProcessor::announce_parameter_values()
{
    // An LV2 host learns parameter values only from the patch:Set messages the plug-in sends,
    // and JUCE's LV2 client sends those for parameters that changed. Marking every parameter
    // as changed once, when the host prepares the plug-in, lets hosts such as Ardour show the
    // values the plug-in plays instead of zeros until a control is touched.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void AudioPluginAudioProcessor::releaseResources() { chain.release(); }

// Relaxed loads suffice because each value stands alone and guards no other data. If two controls
// move at once, a block may see the new value of one and the old value of the other.
ChainSettings AudioPluginAudioProcessor::current_settings() const noexcept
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
    return settings;
}

void AudioPluginAudioProcessor::update_parameters() noexcept
{
    chain.update (current_settings());
}

// Reads the live parameter, so it must run after the restored state has replaced the old one. Both
// callers also run it before loading the response. An unchanged size leaves the engine alone.
void AudioPluginAudioProcessor::apply_restored_size()
{
    // A restored session or preset plays its Size at once instead of after the throttled
    // Size changes take it up.
    const auto size = SignalChain::size_of (size_value->load());
    if (size != chain.engine.get_size())
        chain.engine.stretch (100.0, size, true);
}

void AudioPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A decaying reverb ends in extremely small numbers that many processors handle slowly; they
    // count as zero while this block runs.
    juce::ScopedNoDenormals no_denormals;
    update_parameters();
    // A mono buffer has no channel 1, so index 0 then serves as the right channel too.
    const auto right_channel = getTotalNumInputChannels() != 1 ? 1 : 0;
    chain.process (buffer, right_channel, input_fft, output_fft);
}

// Skips the chain and the parameters but keeps feeding both spectra, so they go on moving while
// the plug-in is bypassed.
void AudioPluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals no_denormals;
    SignalChain::feed_bypassed (buffer, input_fft, output_fft);
}

double AudioPluginAudioProcessor::getTailLengthSeconds() const
{
    const auto& engine = chain.engine;
    // Length and rate both come from the engine, so they belong together. A kernel of 96,000
    // samples at 48,000 Hz lasts 2 s; a pre-delay of 20 ms makes the tail 2.02 s.
    const double response = (double)engine.kernel_length() / engine.get_sample_rate();
    const float position = pre_delay_value->load (std::memory_order_relaxed);
    // The finite check comes first because clamping does not reliably remove a NaN, which would
    // spread into the tail the host is given.
    const double pre_delay = std::isfinite (position)
                                 ? ParameterMapping::pre_delay_ms (juce::jlimit (0.0f, 1.0f, position)) / 1000.0
                                 : 0.0;
    return response + pre_delay;
}

// Runs four times a second. The exchange reads and clears the flag in one step, so a response
// arriving just then is reported now or at the next tick, never lost.
void AudioPluginAudioProcessor::timerCallback()
{
    // JUCE has no change detail of its own for the tail; hosts that listen re-read everything
    // they show (VST3 hosts also read it again whenever they activate the plug-in).
    if (session_changed.exchange (false))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    const auto tail = getTailLengthSeconds();
    // Differences under a millisecond are not reported. The comparison is with the last announced
    // value, not the last measured one, so several small steps still add up to a report.
    if (std::abs (tail - announced_tail) < 0.001)
        return;
    announced_tail = tail;
    updateHostDisplay();
}
bool AudioPluginAudioProcessor::acceptsMidi() const { return false; }
bool AudioPluginAudioProcessor::producesMidi() const { return false; }
bool AudioPluginAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return new AudioPluginAudioProcessorEditor (*this);
}

bool AudioPluginAudioProcessor::hasEditor() const { return true; }

// One program, as some hosts cope badly with a plug-in that reports none.
int AudioPluginAudioProcessor::getNumPrograms() { return 1; }
int AudioPluginAudioProcessor::getCurrentProgram() { return 0; }
void AudioPluginAudioProcessor::setCurrentProgram (int) {}
const juce::String AudioPluginAudioProcessor::getProgramName (int) { return program_name; }
void AudioPluginAudioProcessor::changeProgramName (int, const juce::String&) {}

int AudioPluginAudioProcessor::microphone_in (const juce::ValueTree& state)
{
    return state.hasProperty (mic_id) ? valid_microphone_or_default (state.getProperty (mic_id)) : default_microphone;
}

// Nothing changes until the preset has been read and accepted. Then the size is applied and either
// the preset's own response or its microphone is loaded before the call returns.
bool AudioPluginAudioProcessor::load_preset (const juce::String& name)
{
    if (!preset_manager.loadPreset (name))
        return false;
    apply_restored_size();
    // A preset without a response of its own leaves the user's loaded one selectable.
    auto live = parameters.state;
    if (auto response = take_own_response_from (live, true))
    {
        playing_own_response = true;
        response_loader.load_now (std::move (response));
    }
    else
    {
        // Also the path for a preset whose response is stored but not marked as playing: the room
        // plays and the response becomes the selectable one.
        select_microphone_now (microphone_in (parameters.copyState()));
    }
    own_response_changes.sendChangeMessage();
    return true;
}

bool AudioPluginAudioProcessor::save_preset (const juce::String& name)
{
    // The preset manager copies the live tree, so the index has to be in it first. The own
    // response is added only to that copy, which keeps its bulk out of the live state.
    parameters.state.setProperty (mic_id, selected_mic.load(), nullptr);
    return preset_manager.savePreset (name, [this] (juce::ValueTree& state) { add_own_response_to (state); });
}

// Works on a copy, so nothing added here reaches the live state. The microphone is stored even
// while the own response plays, so a restored session still knows its room.
void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty (Utilities::PresetManager::presetNameIdentifier, preset_manager.getCurrentPresetName(), nullptr);
    state.setProperty (mic_id, selected_mic.load(), nullptr);
    add_own_response_to (state);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int size_in_bytes)
{
    // A negative size becomes 0 before the cast; unclamped, -1 would turn into an enormous length.
    const auto xml = parse_state_block (data, (size_t) juce::jmax (0, size_in_bytes));
    // A block that cannot be parsed or has another root tag is ignored, leaving the present state
    // as it was.
    if (xml == nullptr || !xml->hasTagName (parameters.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    if (!restored.isValid())
        return;
    replace_non_finite_values (restored);

    if (restored.hasProperty (Utilities::PresetManager::presetNameIdentifier))
        preset_manager.setCurrentPresetName (
            restored.getProperty (Utilities::PresetManager::presetNameIdentifier).toString());

    // A session is the whole story: without a response of its own it has none.
    const auto own = take_own_response_from (restored, false);
    // The response element has already been taken out of the tree. Left in, it would be copied
    // into the next save beside the one add_own_response_to appends.
    parameters.replaceState (restored);
    apply_restored_size();

    // The restored room or response plays at once, whether or not a window is open.
    if (own != nullptr)
    {
        // Only the index is restored here, not the room's response, so the window and the next
        // save have the right room while the own response plays.
        selected_mic = valid_microphone_or_default (restored.getProperty (mic_id, default_microphone));
        playing_own_response = true;
        response_loader.load_now (own);
    }
    else if (restored.hasProperty (mic_id))
    {
        select_microphone_now (valid_microphone_or_default (restored.getProperty (mic_id)));
    }
    own_response_changes.sendChangeMessage();
}

// Accepts mono to mono and stereo to stereo. Mono in with stereo out is refused, as is a disabled
// output.
bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

// JUCE's plug-in wrappers call this to make each instance, and the caller owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new AudioPluginAudioProcessor(); }
