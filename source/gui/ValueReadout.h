#pragma once

#include "Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The value of a knob in words, shown at all times in the slot the artwork sets under the
// knob's caption: "16.3 ms", "4148.5 Hz". It follows the knob, whatever moves it (a drag, the
// host's automation, a preset). Screen readers read the value from the knob itself, so the
// readout keeps out of their way. Message thread only.
class ValueReadout : public juce::Component, private juce::Slider::Listener
{
public:
    explicit ValueReadout (Knob& knob_to_show);
    ~ValueReadout() override;

    const juce::String& text() const noexcept { return shown; }

    void paint (juce::Graphics&) override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void refresh();

    Knob& knob;
    juce::String shown;
};
