#include "PresetWindow.h"
#include "Palette.h"

namespace Gui
{
PresetWindow::PresetWindow (const juce::StringArray& preset_names, juce::Component* centre_on)
    : juce::AlertWindow ("Save Preset", {}, juce::MessageBoxIconType::NoIcon, centre_on),
      juce::ComponentMovementWatcher (this)
{
    setLookAndFeel (&style);
    setColour (juce::AlertWindow::backgroundColourId, Palette::dialog_background);

    addTextBlock ("Please choose a name for your preset");
    addTextEditor (name_field, {}, {}, false);
    getTextEditor (name_field)->setJustification (juce::Justification::centred);
    addTextBlock ("Alternatively choose an already existing preset to overwrite");
    addComboBox (choice_box, preset_names, {});
    getComboBoxComponent (choice_box)->setJustificationType (juce::Justification::centred);
    addButton ("Save", 1);
    addButton ("Cancel", 0);
}

PresetWindow::~PresetWindow() { setLookAndFeel (nullptr); }

juce::String PresetWindow::getSelectedPreset() const
{
    const auto typed = getTextEditorContents (name_field);
    if (typed.trim().isNotEmpty())
        return typed;

    if (auto* choice = const_cast<PresetWindow*> (this)->getComboBoxComponent (choice_box))
        if (const auto chosen = choice->getText(); chosen.trim().isNotEmpty())
            return chosen;

    return "Unnamed preset";
}

void PresetWindow::componentVisibilityChanged()
{
    if (isShowing())
        if (auto* field = getTextEditor (name_field))
            field->grabKeyboardFocus();
}
} // namespace Gui
