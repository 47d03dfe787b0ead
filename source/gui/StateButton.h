#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A two-state image button made from one picture of two halves stacked vertically.
// With `upper_is_on` false the upper half shows while off and the lower half while on (or
// pressed); with it true the other way round. Clicking toggles it. Message thread only.
class StateButton : public juce::ImageButton
{
public:
    StateButton (const juce::Image& halves, bool upper_is_on);
};
