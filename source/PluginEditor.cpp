/*
 * Builds the reverb's window and keeps it in step with the processor, which owns what is heard.
 * Knobs reach their parameters through attachments; clicks on microphones, presets and response
 * files call the processor, and the window then reads back what plays. News comes back by two
 * paths: a change message when the user's own response changes, and a timer for what changes
 * without a message. shown_own_response and shown_own_plays hold what was last displayed, so that
 * show_own_response can tell a change from a repeat. Everything is laid out at one fixed size
 * inside the body, which a transform scales to the window.
 */
#include "PluginEditor.h"
#include "Microphones.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "gui/EmbeddedImage.h"
#include "gui/FocusMark.h"
#include "gui/Palette.h"
#include "gui/PlayingText.h"
#include "gui/PresetWindow.h"
#include "gui/WindowScale.h"

#include "BinaryData.h"

namespace
{
// Positions and sizes in this file are in the body's unscaled layout, so they stay the same at
// every window scale.
constexpr int knob_width = 83;
constexpr int knob_height = 77;
constexpr int knob_top = 300;

// Knob i sits at x = 165 + 96.5 i, halves rounded up.
int knob_x (int i) { return 165 + (193 * i + 1) / 2; }

// The slot under each knob's caption where its value shows, as the artwork draws it.
constexpr int readout_left = 13;
constexpr int readout_top = 405;
constexpr int readout_width = 67;
constexpr int readout_height = 17;

// What each knob does, in the order of ParameterIds::table: for screen readers and tooltips.
constexpr const char* knob_descriptions[]{
    "Gain into the reverb and the dry path",
    "Share of the reverberant signal",
    "Stretches the room and shifts its pitch: 44.4 % plays it as recorded, more makes it larger "
    "and lower",
    "Time before the reverb starts",
    "High-pass filter: cuts the lows below this frequency",
    "Low-pass filter: cuts the highs above this frequency",
    "Soft saturation",
    "Output gain",
};

// What each knob's value means in the unit its text shows (the others show their value).
const std::function<double (double)> shown_numbers[]{
    // An empty function means the parameter's value is already the number its text shows. The
    // entries follow ParameterIds::table, so Pre Delay, Low Cut and High Cut are at 3, 4 and 5; a
    // parameter moved in the table has to move here too.
    nullptr,
    nullptr,
    nullptr,
    ParameterMapping::pre_delay_ms,
    ParameterMapping::low_cut_hz,
    ParameterMapping::high_cut_hz,
    nullptr,
    nullptr,
};
} // namespace

// Used both by the file chooser and, with the asterisks taken out, by the drag test, so both take
// the same kinds of file.
const juce::String AudioPluginAudioProcessorEditor::response_file_patterns{"*.wav;*.aif;*.aiff;*.aifc;*.flac;*.ogg"};

// The order matters: the knobs get their attachments and readouts first, then the callbacks are
// set, then the window takes on the processor's state, and only after that does it start to listen
// for changes. The scale comes last because setSize calls resized, which needs every readout to
// exist.
AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& owner)
    : AudioProcessorEditor (owner), processor_ref (owner), background (EMBEDDED_PICTURE (background)),
      style (EMBEDDED_PICTURE (slider)), input_spectrum (owner.input_fft), output_spectrum (owner.output_fft),
      preset_manager (&owner.preset_manager), sliders{&input_slider,
                                                      &mix_slider,
                                                      &size_slider,
                                                      &pre_delay_slider,
                                                      &low_cut_slider,
                                                      &high_cut_slider,
                                                      &drive_slider,
                                                      &output_slider}
{
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        // sliders, ParameterIds::table, knob_descriptions and shown_numbers share the index i, so
        // all four have to keep the same order.
        const auto id = ParameterIds::table[i].id;
        const juce::String name (id.data(), id.size());
        // The attachment puts the parameter's own text functions on the slider. The lines below
        // wrap one and replace the other, so it has to be made before them.
        attachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            owner.parameters, name, *sliders[i]);
        // Screen readers read the value as the window writes it, "16.3 ms", and a value typed
        // into the knob's readout, or given by a screen reader, is a number in that unit.
        sliders[i]->textFromValueFunction = [host_text = sliders[i]->textFromValueFunction] (double value)
        { return Knob::spaced_unit (host_text (value)); };
        sliders[i]->set_shown_number (shown_numbers[i]);
        // Text that gives no value leaves the knob where it is.
        sliders[i]->valueFromTextFunction = [knob = sliders[i]] (const juce::String& text)
        { return knob->value_for_text (text).value_or (knob->getValue()); };
        sliders[i]->setTitle (name);
        sliders[i]->setDescription (knob_descriptions[i]);
        sliders[i]->setTooltip (name + ": " + knob_descriptions[i]);
        readouts[i] = std::make_unique<ValueReadout> (*sliders[i]);
    }
    size_slider.set_detent (ParameterIds::size_as_recorded);

    // Both spectra get the same bounds in resized. Children added later are drawn in front, so the
    // output lies over the half-transparent grey input.
    body.addAndMakeVisible (input_spectrum);
    body.addAndMakeVisible (output_spectrum);
    body.addAndMakeVisible (preset_box);
    body.addAndMakeVisible (save_button);
    body.addAndMakeVisible (delete_button);

    input_spectrum.colour = juce::Colours::grey.withAlpha (0.7f);

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        body.addAndMakeVisible (sliders[i]);
        sliders[i]->setLookAndFeel (&style);
        body.addAndMakeVisible (*readouts[i]);
    }

    body.addAndMakeVisible (size_key);
    body.addAndMakeVisible (room);
    addAndMakeVisible (body);
    size_key.onClick = [this] { show_window_size_menu_at (size_key); };
    body.on_menu_request = [this] { show_window_size_menu_at (body); };
    body.backdrop = background;

    preset_box.setTitle ("Preset");
    preset_box.setDescription ("Loads the preset you pick");
    save_button.setTitle ("Save preset");
    save_button.setDescription ("Stores the current settings, room and microphone as a preset");
    delete_button.setTitle ("Delete preset");
    delete_button.setDescription ("Removes the current preset");

    preset_box.setJustificationType (juce::Justification::centred);
    preset_box.setTextWhenNoChoicesAvailable ("No presets found");
    preset_box.setTextWhenNothingSelected ("No preset selected");
    fill_preset_box();
    // A name that is not in the list gives index -1, which selects nothing and shows the "No
    // preset selected" text.
    preset_box.setSelectedItemIndex (
        Utilities::PresetManager::getAllPresetNames().indexOf (preset_manager->getCurrentPresetName()),
        juce::dontSendNotification);
    for (juce::Component* control :
         {(juce::Component*)&preset_box, (juce::Component*)&save_button, (juce::Component*)&delete_button})
        control->setLookAndFeel (&style);
    preset_box.setColour (juce::ComboBox::textColourId, Palette::accent);
    preset_box.setColour (juce::PopupMenu::headerTextColourId, Palette::accent);

    // Set after the first selection above, so opening the window does not load the preset again
    // over settings changed since.
    preset_box.onChange = [this] { on_preset_chosen(); };
    save_button.onClick = [this] { on_save_clicked(); };
    delete_button.onClick = [this] { on_delete_clicked(); };
    for (int index = 0; index < Microphones::count; ++index)
        microphone_button (index).onClick = [this, index] { on_microphone_clicked (index); };
    room.own_panel.load_button.onClick = [this] { choose_response_file(); };
    room.own_panel.play_button.onClick = [this] { play_own_response(); };
    room.response_picture.on_click = [this] { play_own_response(); };

    // A session that plays its own response opens on it; otherwise on its microphone.
    show_own_response (true);
    // shown_own_plays was set by the show_own_response call just before, so the two must stay in
    // this order.
    if (!shown_own_plays)
        apply_microphone_index (owner.selected_mic);
    owner.own_response_changes.addChangeListener (this);
    // Size and rate changes move where the engine cuts a long response.
    startTimerHz (4);
    show_playing();
    // Clicks on any control take the focus mark away.
    addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // Shows the stored scale without storing it again.
    show_window_scale (WindowScale::load());
}

// Undoes what the constructor registered, so that no timer tick, focus change or change message
// reaches a window that is being destroyed.
AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (this);
    processor_ref.own_response_changes.removeChangeListener (this);
    // style is a member of this window, and JUCE expects no component to use a look-and-feel any
    // more when it is destroyed.
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
    for (juce::Component* control :
         {(juce::Component*)&preset_box, (juce::Component*)&save_button, (juce::Component*)&delete_button})
        control->setLookAndFeel (nullptr);
}

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The body covers it all; this is only what shows while it is being scaled.
    g.fillAll (juce::Colours::black);
}

// Shows a scale without remembering it; choose_window_scale is the one that also stores it.
void AudioPluginAudioProcessorEditor::show_window_scale (int percent)
{
    // Corrected before anything uses it, so shown_scale holds a valid scale from here on.
    percent = WindowScale::valid_or_default (percent);
    shown_scale = percent;
    size_key.show_percent (percent);
    // The body fills the window exactly: its height is scaled a hair apart from its width
    // where the window's height was rounded.
    const auto width = WindowScale::width_at (percent);
    const auto height = WindowScale::height_at (percent);
    body.setTransform (juce::AffineTransform::scale ((float)width / (float)WindowScale::layout_width,
                                                     (float)height / (float)WindowScale::layout_height));
    // Leads to resized, which lays the children out in unscaled units; the transform set above
    // does the scaling.
    setSize (width, height);
}

// Stores shown_scale, not percent, because show_window_scale may have replaced a value that is not
// valid.
void AudioPluginAudioProcessorEditor::choose_window_scale (int percent)
{
    show_window_scale (percent);
    WindowScale::store (shown_scale);
}

void AudioPluginAudioProcessorEditor::show_window_size_menu_at (juce::Component& target)
{
    show_window_size_menu (target,
                           shown_scale,
                           &style,
                           [window = juce::Component::SafePointer<AudioPluginAudioProcessorEditor> (this)] (int percent)
                           {
                               // The choice can arrive after the window has closed; the
                               // SafePointer is null then and the choice is dropped.
                               if (window != nullptr)
                                   window->choose_window_scale (percent);
                           });
}

void AudioPluginAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (keyboard_navigation)
    {
        // Drawn in the body's layout, so the mark scales with the window.
        juce::Graphics::ScopedSaveState saved (g);
        // The saved state ends with this block, so the drag frame below is drawn in the window's
        // own coordinates and its 2 pixel line does not grow with the scale.
        g.addTransform (body.getTransform());
        focus_mark::paint (g, body, juce::Component::getCurrentlyFocusedComponent());
    }

    // A file held over the window: a red frame says it will be taken.
    if (!file_drag_over)
        return;
    g.setColour (Palette::accent.withAlpha (0.8f));
    g.drawRect (getLocalBounds(), 2);
}

// The body keeps the layout's size whatever the window's size is. Fitting it to the window is left
// to the transform in show_window_scale.
void AudioPluginAudioProcessorEditor::resized()
{
    body.setBounds (0, 0, WindowScale::layout_width, WindowScale::layout_height);
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        // Knob 1, for example, sits at 165 + (193 + 1) / 2 = 262, and its readout at 262 + 13 =
        // 275.
        sliders[i]->setBounds (knob_x ((int)i), knob_top, knob_width, knob_height);
        readouts[i]->setBounds (knob_x ((int)i) + readout_left, readout_top, readout_width, readout_height);
    }

    input_spectrum.setBounds (78, 104, 296, 148);
    output_spectrum.setBounds (78, 104, 296, 148);
    preset_box.setBounds (480, 34, 139, 18);
    save_button.setBounds (430, 33, 50, 20);
    delete_button.setBounds (380, 33, 50, 20);
    room.setBounds (394, 104, 640, 175);
    size_key.setBounds (1044, 6, 50, 18);
}

// The first Tab turns the focus mark on, and mouseDown turns it off again. Both work through
// keyboard_navigation, which paintOverChildren reads.
bool AudioPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Not taken: the focus still moves on as usual.
    if (key.isKeyCode (juce::KeyPress::tabKey) && !keyboard_navigation)
    {
        keyboard_navigation = true;
        repaint();
    }
    return false;
}

// Called for clicks on the child controls too, because the constructor added the window as a mouse
// listener for its nested children.
void AudioPluginAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    if (!keyboard_navigation)
        return;
    keyboard_navigation = false;
    repaint();
}

// The mark is painted over the children by this window, so a move of the focus needs a repaint
// here, but only while the mark is on.
void AudioPluginAudioProcessorEditor::globalFocusChanged (juce::Component*)
{
    if (keyboard_navigation)
        repaint();
}

// Asks the processor each time rather than the window's own fields, so the timer's calls also pick
// up a change that no click here caused. A loaded response that is not playing does not count: the
// microphone is named then.
void AudioPluginAudioProcessorEditor::show_playing()
{
    const auto response = processor_ref.own_response();
    if (response != nullptr && processor_ref.plays_own_response())
    {
        room.show_playing (Room::own_room, playing_text::of_own_response (response->name));
        return;
    }
    const auto index = Microphones::valid_or_default (processor_ref.selected_mic);
    room.show_playing (Microphones::room_of (index), playing_text::of_microphone (index));
}

// Needs a valid index, so callers pass one from valid_or_default or count from 0 to count - 1.
// Index 12, for example, is in room 2, which starts at 9, and so is button 3 of plan2.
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

// Looks at the buttons and not at selected_mic, which holds an index even while the user's own
// response plays and no button is lit.
bool AudioPluginAudioProcessorEditor::any_microphone_lit()
{
    for (int index = 0; index < Microphones::count; ++index)
        if (microphone_button (index).getToggleState())
            return true;
    return false;
}

// Changes the lights only; selected_mic keeps its index, so the window can return to that
// microphone later.
void AudioPluginAudioProcessorEditor::light_no_microphone()
{
    room.plan1.deactivate_all_mics();
    room.plan2.deactivate_all_mics();
    room.plan3.deactivate_all_mics();
}

// With microphone 3 chosen, a click on 7 first makes button 3 report that it went off.
// selected_mic is still 3 then, so that report is ignored and only the click on 7 goes on.
void AudioPluginAudioProcessorEditor::on_microphone_clicked (int index)
{
    // A button switched off by its radio group reports a click too; only a click on another
    // microphone than the chosen one (or on the chosen one while the user's own response
    // plays, or a reload the window asked for) loads a response.
    if (processor_ref.selected_mic == index && !reload_pending && !processor_ref.plays_own_response())
        return;
    // Cleared at once, so one request from apply_microphone_index lets one click through and not
    // the next ones.
    reload_pending = false;

    processor_ref.select_microphone (index);

    // One microphone is lit across all three plans. For index 12 the plans of rooms 1 and 3 go
    // dark, while room 2 is left alone so that the clicked button stays lit.
    const auto room_number = Microphones::room_of (index);
    if (room_number != 1)
        room.plan1.deactivate_all_mics();
    if (room_number != 2)
        room.plan2.deactivate_all_mics();
    if (room_number != 3)
        room.plan3.deactivate_all_mics();
    // A file still waiting to be read is not read now: this room overtook it.
    room.own_panel.stop_loading();
    // False because no file load has answered, so the panel's error text is left as it is.
    show_own_response (false);
}

// Shows and loads a microphone as if the user had clicked it, so the loading itself happens in
// on_microphone_clicked. An index that names no microphone, such as 40, becomes the default 5.
void AudioPluginAudioProcessorEditor::apply_microphone_index (int index)
{
    index = Microphones::valid_or_default (index);
    auto& button = microphone_button (index);
    // Lit without a notification, so the button that goes off reports no click. Such a click would
    // use up reload_pending and load the wrong microphone.
    button.setToggleState (true, juce::dontSendNotification);

    auto& room_button = Microphones::room_of (index) == 1   ? room.room1_button
                        : Microphones::room_of (index) == 2 ? room.room2_button
                                                            : room.room3_button;
    room_button.triggerClick();

    processor_ref.selected_mic = index;
    // triggerClick only queues the click. When it arrives, selected_mic already equals index, and
    // without this flag on_microphone_clicked would return without loading.
    reload_pending = true;
    button.triggerClick();
}

// Clearing the box also drops its selection, so each caller selects an item again afterwards.
void AudioPluginAudioProcessorEditor::fill_preset_box()
{
    // Items in the order of getAllPresetNames, so an item's index is the name's index there;
    // the headings are no items.
    preset_box.clear (juce::dontSendNotification);
    const auto factory = Utilities::PresetManager::getFactoryPresetNames();
    const auto own = Utilities::PresetManager::getUserPresetNames();
    if (!factory.isEmpty())
        preset_box.addSectionHeading ("Factory");
    preset_box.addItemList (factory, 1);
    if (!factory.isEmpty() && !own.isEmpty())
        preset_box.addSectionHeading ("Your presets");
    // Item IDs start at 1 because JUCE keeps 0 for no selection. With 3 factory presets the user's
    // own start at ID 4, which is item index 3.
    preset_box.addItemList (own, factory.size() + 1);
}

// Blocks in a modal loop until the notice is closed. Without a look the notice is placed by this
// window and keeps the default style; with one it is placed by the parent and styled.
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

// Runs for a choice by the user and also for the notifications that on_save_clicked and
// on_delete_clicked send.
void AudioPluginAudioProcessorEditor::on_preset_chosen()
{
    // An empty selection, as on_delete_clicked leaves it, loads nothing.
    if (preset_box.getSelectedItemIndex() < 0)
        return;

    if (processor_ref.load_preset (preset_box.getText()))
    {
        // The preset's own response, if it has one, plays; otherwise its microphone does.
        if (processor_ref.plays_own_response())
            show_own_response (true);
        else
            apply_microphone_index (processor_ref.selected_mic);
        return;
    }

    // The file has gone or cannot be read: the box goes back to the preset in use.
    fill_preset_box();
    // Silent, because a notification would call this method again and try another load.
    preset_box.setSelectedItemIndex (
        Utilities::PresetManager::getAllPresetNames().indexOf (preset_manager->getCurrentPresetName()),
        juce::dontSendNotification);
}

void AudioPluginAudioProcessorEditor::on_save_clicked()
{
    // Declared outside the block so that the dialog is destroyed before a notice opens.
    juce::String name;
    {
        // Only the user's own presets can be overwritten.
        Gui::PresetWindow dialog (Utilities::PresetManager::getUserPresetNames(), getParentComponent());
        if (dialog.runModalLoop() != 1)
            return;
        name = dialog.getSelectedPreset();
    }

    // Each check that fails ends the save, so a refused name changes neither the presets nor the
    // box.
    if (Utilities::PresetManager::isDefaultPreset (name))
    {
        show_notice ("Cannot overwrite Default Preset",
                     "Default Preset cannot be overwritten",
                     juce::MessageBoxIconType::WarningIcon,
                     nullptr);
        return;
    }
    if (Utilities::PresetManager::isFactoryPreset (name))
    {
        show_notice ("Cannot overwrite Factory Preset",
                     "\"" + name + "\" is a factory preset and cannot be overwritten. Please save under another name.",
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

    processor_ref.save_preset (name);

    fill_preset_box();
    // The notification reaches on_preset_chosen, which loads the preset just saved. If the name is
    // not in the list, the index is -1 and nothing is selected.
    preset_box.setSelectedItemIndex (Utilities::PresetManager::getAllPresetNames().indexOf (name),
                                     juce::sendNotificationAsync);
}

// Deletes the preset the manager holds as current, not the text in the box. No current preset, the
// default one or a factory one ends it before the question is asked.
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
    if (Utilities::PresetManager::isFactoryPreset (name))
    {
        show_notice ("Cannot delete Factory Preset",
                     "Factory presets cannot be deleted",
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
    // Only the Ok button returns 1, so closing the question in another way keeps the preset.
    if (result != 1)
        return;

    preset_manager->deletePreset (name);
    fill_preset_box();
    preset_box.setSelectedItemIndex (-1, juce::sendNotificationAsync);
}

// Takes exactly one existing file, so a folder or a group of files is refused.
bool AudioPluginAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    const juce::File file (files[0]);
    // Without the asterisks the patterns read ".wav;.aif;...", the list form hasFileExtension
    // expects. It ignores case, so "Hall.WAV" is taken.
    return file.hasFileExtension (response_file_patterns.removeCharacters ("*")) && file.existsAsFile();
}

void AudioPluginAudioProcessorEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    file_drag_over = true;
    repaint();
}

void AudioPluginAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    file_drag_over = false;
    repaint();
}

void AudioPluginAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag without a call to fileDragExit, so the red frame has to be taken off
    // here as well.
    file_drag_over = false;
    repaint();
    if (isInterestedInFileDrag (files))
        open_response_file (juce::File (files[0]));
}

void AudioPluginAudioProcessorEditor::choose_response_file()
{
    // The chooser opens where the loaded response came from, if that folder is still there.
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // juce::File expects an absolute path. A response with any other path leaves the chooser in
    // the home folder.
    if (const auto response = processor_ref.own_response();
        response != nullptr && juce::File::isAbsolutePath (response->path))
        if (const auto parent = juce::File (response->path).getParentDirectory(); parent.isDirectory())
            folder = parent;

    // Kept in a member because the chooser has to live until its callback runs, long after this
    // method has returned.
    chooser = std::make_unique<juce::FileChooser> ("Load a room response", folder, response_file_patterns);
    // Never a modal loop: the host keeps running while the chooser is open.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [window = juce::Component::SafePointer<AudioPluginAudioProcessorEditor> (this)] (
                              const juce::FileChooser& chosen)
                          {
                              // A cancelled chooser gives an empty file, which open_response_file
                              // ignores.
                              if (window != nullptr)
                                  window->open_response_file (chosen.getResult());
                          });
}

// Shared by the chooser and the drop. It only starts the load: the answer, good or bad, comes
// through own_response_changes and changeListenerCallback.
void AudioPluginAudioProcessorEditor::open_response_file (const juce::File& file)
{
    if (file == juce::File())
        return;
    room.show_room (Room::own_room);
    // Shown before the load starts, so that the answer replaces this text and not the other way
    // round.
    room.own_panel.show_loading (file.getFileName());
    processor_ref.load_response_file (file);
}

// Both the play button and a click on the picture end here; with no response loaded they do
// nothing.
void AudioPluginAudioProcessorEditor::play_own_response()
{
    if (processor_ref.own_response() == nullptr)
        return;
    processor_ref.play_own_response();
    show_own_response (false);
}

// JUCE may join several changes into one message. Nothing is lost by that, because
// show_own_response reads the whole state afresh.
void AudioPluginAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) { show_own_response (true); }

// Refreshes just the cut and the line naming what plays; the panel and the lights wait for a
// change message or a click.
void AudioPluginAudioProcessorEditor::timerCallback()
{
    show_own_response_cut();
    show_playing();
}

// Brings the panel, picture, lights and room into line with the processor. It compares the new
// state with shown_own_response and shown_own_plays, so the room on view switches only when
// something changed and not on each call. load_answered is true when a load may have ended, and
// only then is the error text renewed.
void AudioPluginAudioProcessorEditor::show_own_response (bool load_answered)
{
    const auto response = processor_ref.own_response();
    const bool plays = response != nullptr && processor_ref.plays_own_response();

    room.own_panel.show (response, plays);
    if (load_answered)
        room.own_panel.show_error (processor_ref.own_response_error());
    room.response_picture.show (response);
    room.show_own_response_plays (plays);

    if (plays)
    {
        // While the user's own response plays, no microphone is heard, so none may stay lit.
        light_no_microphone();
        // A response that starts playing (a file loaded, a session or preset restored) shows.
        if (!shown_own_plays || response != shown_own_response)
            room.show_room (Room::own_room);
    }
    else if (shown_own_plays && !any_microphone_lit())
    {
        // A room took over without a click here (a session restored): its microphone lights.
        const auto index = Microphones::valid_or_default (processor_ref.selected_mic);
        // No notification: the processor has already changed over, and a click from here would
        // load the room again.
        microphone_button (index).setToggleState (true, juce::dontSendNotification);
        room.show_room (Microphones::room_of (index));
    }

    if (response != shown_own_response)
        known_cut = {};
    // Stored only after the comparisons above, which need the old values, and before
    // show_own_response_cut, which reads the new one.
    shown_own_response = response;
    shown_own_plays = plays;
    show_own_response_cut();
    show_playing();
}

// Shows how much of the user's own response the engine plays. The last measurement stays in
// known_cut, so the panel can still show it while a microphone plays.
void AudioPluginAudioProcessorEditor::show_own_response_cut()
{
    if (shown_own_response == nullptr)
        return;
    auto& engine = processor_ref.engine();
    // Right after a switch the engine may still hold the earlier response, whose lengths say
    // nothing about this one. So both must agree: own response chosen, and own response loaded.
    if (processor_ref.plays_own_response() && processor_ref.loaded_microphone() == ResponseLoader::own_response)
    {
        const auto derived = engine.derived_length();
        const auto kernel = engine.kernel_length();
        const bool cut = kernel > 0 && derived > kernel;
        // For example, 120000 samples derived and 96000 kept at 48000 Hz give 2.0 seconds and a
        // share of 0.8. An uncut response gives 0.0 seconds, meaning no cut, and a share of 1.0.
        known_cut = {shown_own_response,
                     cut ? (double)kernel / engine.get_sample_rate() : 0.0,
                     cut ? (double)kernel / (double)derived : 1.0};
    }
    // This response has not been measured yet, so the panel and picture are left alone until a
    // later timer call finds it loaded.
    if (known_cut.response != shown_own_response)
        return;
    room.own_panel.show_cut (known_cut.seconds);
    room.response_picture.show_played_share (known_cut.share);
}
