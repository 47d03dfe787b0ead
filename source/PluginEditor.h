#pragma once

#include "PluginProcessor.h"
#include "gui/Room.h"
#include "gui/RotarySliderStyle.h"
#include "gui/Spectrum.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The LOFTMERE window: background artwork, eight image-strip knobs, the input and output
// spectra, the room selector and the preset controls. It keeps nothing of its own: every
// opening rebuilds it from the processor. Message thread only.
class AudioPluginAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows the room and lit button of a microphone index (the default one for an index that
    // names none) and queues the clicks that show its room and reload its response.
    void apply_microphone_index (int index);

    static constexpr int window_width = 1100;
    static constexpr int window_height = 449;

    AudioPluginAudioProcessor& processor_ref;
    juce::Image background;
    RotarySliderStyle style;
    Spectrum input_spectrum;
    Spectrum output_spectrum;
    Utilities::PresetManager* preset_manager;
    juce::ComboBox preset_box;
    juce::TextButton save_button{"Save"};
    juce::TextButton delete_button{"Delete"};
    juce::Slider input_slider, mix_slider, size_slider, pre_delay_slider, low_cut_slider, high_cut_slider, drive_slider,
        output_slider;
    std::array<juce::Slider*, 8> sliders;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 8> attachments;
    Room room;

    // The preset controls' reactions (public for tests driving the window).
    void on_preset_chosen();
    void on_save_clicked();
    void on_delete_clicked();

private:
    void fill_preset_box();
    void show_notice (const juce::String& title,
                      const juce::String& message,
                      juce::MessageBoxIconType icon,
                      juce::LookAndFeel* look);
    void on_microphone_clicked (int index);
    StateButton& microphone_button (int index);

    // Set while a queued click must reload its microphone's response even though that
    // microphone is already the chosen one.
    bool reload_pending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
