#include "ValueReadout.h"
#include "Key.h"
#include "Palette.h"

ValueReadout::ValueReadout (Knob& knob_to_show) : knob (knob_to_show)
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    knob.addListener (this);
    refresh();
}

ValueReadout::~ValueReadout() { knob.removeListener (this); }

void ValueReadout::sliderValueChanged (juce::Slider*) { refresh(); }

void ValueReadout::refresh()
{
    const auto text = knob.value_text();
    if (text == shown)
        return;
    shown = text;
    repaint();
}

void ValueReadout::paint (juce::Graphics& g)
{
    g.setFont (key_look::label_font (13.0f, false));
    g.setColour (Palette::accent_bright);
    g.drawFittedText (shown, getLocalBounds(), juce::Justification::centred, 1, 0.8f);
}
