#pragma once

#include "PluginProcessor.h"
#include "gui/Knob.h"
#include "gui/PresetBox.h"
#include "gui/Room.h"
#include "gui/RotarySliderStyle.h"
#include "gui/ScaledImage.h"
#include "gui/Spectrum.h"
#include "gui/ValueReadout.h"
#include "gui/WindowSizeMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The LOFTMERE window: background artwork, eight image-strip knobs, the input and output
// spectra, the room selector with the user's own room and the preset controls. It keeps
// nothing of its own: every opening rebuilds it from the processor. A response file dropped
// anywhere on it is loaded as the user's own room. Its parts are laid out on 1100 x 449 in a
// body scaled to the window size the user chose (see WindowScale); a host's content scale
// scales the whole editor on top. Message thread only.
class AudioPluginAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                              public juce::FileDragAndDropTarget,
                                              private juce::ChangeListener,
                                              private juce::FocusChangeListener,
                                              private juce::Timer
{
public:
    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    // Tab marks the focused control from then on; a click anywhere takes the mark away.
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // One file of a kind `response_file_patterns` names, and only while it is a file.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    // Shows the YOUR ROOM tab and loads the dropped file, as `open_response_file` does.
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    // What the LOAD… key's file chooser hands over: shows the YOUR ROOM tab and has the file
    // read in the background; the panel says how it went once the processor has answered.
    // Nothing happens for no file (the chooser was cancelled).
    void open_response_file (const juce::File& file);

    // Plays the loaded response again (its PLAY key, or a click on its picture).
    void play_own_response();

    // The response files the window offers and accepts.
    static const juce::String response_file_patterns;

    // Shows the room and lit button of a microphone index (the default one for an index that
    // names none) and queues the clicks that show its room and reload its response.
    void apply_microphone_index (int index);

    // The window size in use, in percent (100, 125, 150 or 200).
    int window_scale() const noexcept { return shown_scale; }
    // Shows the window at a size (the default one for a percentage that is no choice): the
    // editor takes that size, which hosts follow, and the body is scaled to fill it.
    void show_window_scale (int percent);
    // What picking a size in the menu does: shows it and keeps it for windows opened later.
    void choose_window_scale (int percent);
    // Opens the menu of window sizes under `target`.
    void show_window_size_menu_at (juce::Component& target);

    AudioPluginAudioProcessor& processor_ref;
    ScaledImage background;
    // Holds every part, on the 1100 x 449 layout; scaled to the window's size.
    WindowBody body;
    WindowSizeKey size_key;
    RotarySliderStyle style;
    Spectrum input_spectrum;
    Spectrum output_spectrum;
    Utilities::PresetManager* preset_manager;
    PresetBox preset_box;
    juce::TextButton save_button{"Save"};
    juce::TextButton delete_button{"Delete"};
    Knob input_slider, mix_slider, size_slider, pre_delay_slider, low_cut_slider, high_cut_slider, drive_slider,
        output_slider;
    std::array<Knob*, 8> sliders;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 8> attachments;
    // Each knob's value, under its caption.
    std::array<std::unique_ptr<ValueReadout>, 8> readouts;
    Room room;
    // Tooltips for the YOUR ROOM keys and panel, in a window of their own on the desktop.
    juce::SharedResourcePointer<juce::TooltipWindow> tooltips;

    // The preset controls' reactions (public for tests driving the window).
    void on_preset_chosen();
    void on_save_clicked();
    void on_delete_clicked();

    // Whether the focused control shows its mark (keyboard use since the last click).
    bool marks_focus() const noexcept { return keyboard_navigation; }

private:
    void fill_preset_box();
    void show_notice (const juce::String& title,
                      const juce::String& message,
                      juce::MessageBoxIconType icon,
                      juce::LookAndFeel* look);
    void on_microphone_clicked (int index);
    StateButton& microphone_button (int index);
    bool any_microphone_lit();
    void light_no_microphone();

    void choose_response_file();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;
    // Names what plays under the photo and lights its room's lamp.
    void show_playing();
    // Brings the YOUR ROOM panel, its picture, the tab's lamp and the microphone buttons in
    // line with the processor; `load_answered` also takes over its word on the last file.
    void show_own_response (bool load_answered);
    // The cut note and mark while the own response plays, kept for it while a room plays.
    void show_own_response_cut();

    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<const UserResponse> shown_own_response;
    bool shown_own_plays = false;
    struct Cut
    {
        std::shared_ptr<const UserResponse> response;
        double seconds = 0.0;
        double share = 1.0;
    } known_cut;
    bool file_drag_over = false;
    bool keyboard_navigation = false;
    int shown_scale = 0;

    // Set while a queued click must reload its microphone's response even though that
    // microphone is already the chosen one.
    bool reload_pending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
