/*
 * Links a label and a knob both ways: a knob change reaches refresh through the listener, and an
 * edit goes through take_typed to the knob and back into the label. The knob must outlive the
 * readout, whose destructor still unregisters from it.
 */
#include "ValueReadout.h"
#include "Key.h"
#include "Palette.h"

ValueReadout::ValueReadout (Knob& knob_to_show) : knob (knob_to_show)
{
    setAccessible (false);
    // In order: edit on a single click, edit on a double-click, discard the edit when focus is
    // lost.
    setEditable (false, true, true);
    setJustificationType (juce::Justification::centred);
    setMinimumHorizontalScale (0.8f);
    setBorderSize ({0, 2, 0, 2});
    setFont (key_look::label_font (13.0f, false));
    setColour (juce::Label::textColourId, Palette::accent_bright);
    setColour (juce::Label::textWhenEditingColourId, Palette::accent_bright);
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black);
    setColour (juce::Label::outlineWhenEditingColourId, Palette::accent_dim);
    setColour (juce::TextEditor::highlightColourId, Palette::accent_dim);
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    setColour (juce::CaretComponent::caretColourId, Palette::accent_bright);
    setTooltip ("Double-click to type a value");
    knob.addListener (this);
    refresh();
}

ValueReadout::~ValueReadout() { knob.removeListener (this); }

void ValueReadout::sliderValueChanged (juce::Slider*) { refresh(); }

void ValueReadout::refresh() { setText (knob.value_text(), juce::dontSendNotification); }

void ValueReadout::textWasEdited() { take_typed (getText()); }

void ValueReadout::take_typed (const juce::String& typed)
{
    if (const auto value = knob.value_for_text (typed))
        knob.setValue (*value, juce::sendNotificationSync);
    // Needed even after setValue: for text that is no number, or a value the knob already has, no
    // change is sent and the typed text would stay on show.
    refresh();
}
