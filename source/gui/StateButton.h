#pragma once

#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A two-state image button made from one picture of two halves stacked vertically.
// With `upper_is_on` false the upper half shows while off and the lower half while on (or
// pressed); with it true the other way round. Clicking toggles it. The half on show is
// drawn centred, from the double-size picture where the window is shown large. Message
// thread only.
class StateButton : public juce::ImageButton
{
public:
    StateButton (const ScaledImage& halves, bool upper_is_on);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    ScaledImage pictures;
    bool upper_is_on;
};
