#include "PluginEditor.h"
#include "Microphones.h"
#include "ParameterIds.h"
#include "gui/EmbeddedImage.h"
#include "gui/Palette.h"
#include "gui/PresetWindow.h"

#include "BinaryData.h"

namespace
{
constexpr int knob_width = 83;
constexpr int knob_height = 77;
constexpr int knob_top = 300;

// Knob i sits at x = 165 + 96.5 i, halves rounded up.
int knob_x (int i) { return 165 + (193 * i + 1) / 2; }
} // namespace

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& owner)
    : AudioProcessorEditor (owner), processor_ref (owner),
      background (embedded_image (BinaryData::background_png, BinaryData::background_pngSize)),
      style (embedded_image (BinaryData::slider_png, BinaryData::slider_pngSize)), input_spectrum (owner.input_fft),
      output_spectrum (owner.output_fft), preset_manager (&owner.preset_manager), sliders{&input_slider,
                                                                                                  &mix_slider,
                                                                                                  &size_slider,
                                                                                                  &pre_delay_slider,
                                                                                                  &low_cut_slider,
                                                                                                  &high_cut_slider,
                                                                                                  &drive_slider,
                                                                                                  &output_slider}
{
    for (auto* slider : sliders)
    {
        slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        const auto id = ParameterIds::table[i].id;
        attachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            owner.parameters, juce::String (id.data(), id.size()), *sliders[i]);
    }

    addAndMakeVisible (input_spectrum);
    addAndMakeVisible (output_spectrum);
    addAndMakeVisible (preset_box);
    addAndMakeVisible (save_button);
    addAndMakeVisible (delete_button);

    input_spectrum.colour = juce::Colours::grey.withAlpha (0.7f);

    for (auto* slider : sliders)
    {
        addAndMakeVisible (slider);
        slider->setLookAndFeel (&style);
        slider->setPopupDisplayEnabled (true, false, nullptr, 2000);
    }

    addAndMakeVisible (room);

    preset_box.setJustificationType (juce::Justification::centred);
    preset_box.setTextWhenNoChoicesAvailable ("No presets found");
    preset_box.setTextWhenNothingSelected ("No preset selected");
    fill_preset_box();
    preset_box.setSelectedItemIndex (
        Utilities::PresetManager::getAllPresetNames().indexOf (preset_manager->getCurrentPresetName()),
        juce::dontSendNotification);
    for (juce::Component* control :
         {(juce::Component*)&preset_box, (juce::Component*)&save_button, (juce::Component*)&delete_button})
        control->setLookAndFeel (&style);
    preset_box.setColour (juce::ComboBox::textColourId, Palette::accent);
    preset_box.setColour (juce::PopupMenu::headerTextColourId, Palette::accent);

    preset_box.onChange = [this] { on_preset_chosen(); };
    save_button.onClick = [this] { on_save_clicked(); };
    delete_button.onClick = [this] { on_delete_clicked(); };
    for (int index = 0; index < Microphones::count; ++index)
        microphone_button (index).onClick = [this, index] { on_microphone_clicked (index); };

    apply_microphone_index (owner.selected_mic);

    setSize (window_width, window_height);
    juce::Desktop::getInstance().setGlobalScaleFactor (0.8f);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
    for (juce::Component* control :
         {(juce::Component*)&preset_box, (juce::Component*)&save_button, (juce::Component*)&delete_button})
        control->setLookAndFeel (nullptr);
}

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g) { g.drawImageAt (background, 0, 0, false); }

void AudioPluginAudioProcessorEditor::resized()
{
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (knob_x ((int)i), knob_top, knob_width, knob_height);

    input_spectrum.setBounds (78, 104, 296, 148);
    output_spectrum.setBounds (78, 104, 296, 148);
    preset_box.setBounds (480, 34, 139, 18);
    save_button.setBounds (430, 33, 50, 20);
    delete_button.setBounds (380, 33, 50, 20);
    room.setBounds (394, 104, 640, 175);
}

StateButton& AudioPluginAudioProcessorEditor::microphone_button (int index)
{
    const auto button = (size_t)Microphones::button_of (index);
    switch (Microphones::room_of (index))
    {
        case 1:
            return room.plan1.mics[button];
        case 2:
            return room.plan2.mics[button];
        default:
            return room.plan3.mics[button];
    }
}

void AudioPluginAudioProcessorEditor::on_microphone_clicked (int index)
{
    // A button switched off by its radio group reports a click too; only a click on another
    // microphone than the chosen one (or a reload the window asked for) loads a response.
    if (processor_ref.selected_mic == index && !reload_pending)
        return;
    reload_pending = false;

    processor_ref.select_microphone (index);

    const auto room_number = Microphones::room_of (index);
    if (room_number != 1)
        room.plan1.deactivate_all_mics();
    if (room_number != 2)
        room.plan2.deactivate_all_mics();
    if (room_number != 3)
        room.plan3.deactivate_all_mics();
}

void AudioPluginAudioProcessorEditor::apply_microphone_index (int index)
{
    index = Microphones::valid_or_default (index);
    auto& button = microphone_button (index);
    button.setToggleState (true, juce::dontSendNotification);

    auto& room_button = Microphones::room_of (index) == 1   ? room.room1_button
                        : Microphones::room_of (index) == 2 ? room.room2_button
                                                            : room.room3_button;
    room_button.triggerClick();

    processor_ref.selected_mic = index;
    reload_pending = true;
    button.triggerClick();
}

void AudioPluginAudioProcessorEditor::fill_preset_box()
{
    preset_box.clear (juce::dontSendNotification);
    preset_box.addItemList (Utilities::PresetManager::getAllPresetNames(), 1);
}

void AudioPluginAudioProcessorEditor::show_notice (const juce::String& title,
                                                   const juce::String& message,
                                                   juce::MessageBoxIconType icon,
                                                   juce::LookAndFeel* look)
{
    juce::AlertWindow notice (title, message, icon, look == nullptr ? this : getParentComponent());
    if (look != nullptr)
        notice.setLookAndFeel (look);
    notice.addButton ("Ok", 1);
    notice.runModalLoop();
    notice.setLookAndFeel (nullptr);
}

void AudioPluginAudioProcessorEditor::on_preset_chosen()
{
    if (preset_box.getSelectedItemIndex() < 0)
        return;

    if (processor_ref.load_preset (preset_box.getText()))
    {
        apply_microphone_index (processor_ref.selected_mic);
        return;
    }

    // The file has gone or cannot be read: the box goes back to the preset in use.
    fill_preset_box();
    preset_box.setSelectedItemIndex (
        Utilities::PresetManager::getAllPresetNames().indexOf (preset_manager->getCurrentPresetName()),
        juce::dontSendNotification);
}

void AudioPluginAudioProcessorEditor::on_save_clicked()
{
    juce::String name;
    {
        Gui::PresetWindow dialog (Utilities::PresetManager::getAllPresetNames(), getParentComponent());
        if (dialog.runModalLoop() != 1)
            return;
        name = dialog.getSelectedPreset();
    }

    if (Utilities::PresetManager::isDefaultPreset (name))
    {
        show_notice ("Cannot overwrite Default Preset",
                     "Default Preset cannot be overwritten",
                     juce::MessageBoxIconType::WarningIcon,
                     nullptr);
        return;
    }
    if (!Utilities::PresetManager::isAllowedName (name))
    {
        show_notice ("Cannot save preset",
                     "The name \"" + name +
                         "\" is not allowed: a preset name cannot be \".\" or \"..\" or hold slashes, "
                         "backslashes or control characters.",
                     juce::MessageBoxIconType::WarningIcon,
                     nullptr);
        return;
    }

    processor_ref.parameters.state.setProperty (
        AudioPluginAudioProcessor::mic_id, processor_ref.selected_mic.load(), nullptr);
    preset_manager->savePreset (name);

    fill_preset_box();
    preset_box.setSelectedItemIndex (Utilities::PresetManager::getAllPresetNames().indexOf (name),
                                     juce::sendNotificationAsync);
}

void AudioPluginAudioProcessorEditor::on_delete_clicked()
{
    const auto name = preset_manager->getCurrentPresetName();
    if (name.isEmpty())
        return;

    if (Utilities::PresetManager::isDefaultPreset (name))
    {
        show_notice ("Cannot delete Default Preset",
                     "Default Preset cannot be deleted",
                     juce::MessageBoxIconType::NoIcon,
                     &style);
        return;
    }

    juce::AlertWindow confirmation ("Delete Preset",
                                    "Are you sure you want to delete the preset: \n" + name,
                                    juce::MessageBoxIconType::NoIcon,
                                    getParentComponent());
    confirmation.setLookAndFeel (&style);
    confirmation.setColour (juce::AlertWindow::backgroundColourId, Palette::dialog_background);
    confirmation.addButton ("Ok", 1);
    confirmation.addButton ("Cancel", 0);
    const auto result = confirmation.runModalLoop();
    confirmation.setLookAndFeel (nullptr);
    if (result != 1)
        return;

    preset_manager->deletePreset (name);
    fill_preset_box();
    preset_box.setSelectedItemIndex (-1, juce::sendNotificationAsync);
}
