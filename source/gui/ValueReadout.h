#pragma once

#include "Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The value of a knob in words, shown at all times in the slot the artwork sets under the
// knob's caption: "16.3 ms", "4148.5 Hz". It follows the knob, whatever moves it (a drag, the
// host's automation, a preset). A double-click lets the user type a value, which the knob
// takes exactly (Return) or leaves (Escape, a click elsewhere, text that is no number).
// Screen readers read and set the value on the knob itself, so the readout keeps out of their
// way. Message thread only.
class ValueReadout : public juce::Label, private juce::Slider::Listener
{
public:
    explicit ValueReadout (Knob& knob_to_show);
    ~ValueReadout() override;

    juce::String text() const { return getText(); }

    // What typing `typed` and pressing Return does.
    void take_typed (const juce::String& typed);

private:
    void sliderValueChanged (juce::Slider*) override;
    void textWasEdited() override;
    void refresh();

    Knob& knob;
};
