#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The mark that shows keyboard users which control has the focus: a ring between a knob's
// cap and its scale, a frame around any other control. Message thread only.
namespace focus_mark
{
// Where the mark of `focused` lies, in `window`'s coordinates (a knob's ring as its bounding
// square). Empty when `focused` is not a showing control inside `window`.
juce::Rectangle<float> area (const juce::Component& window, const juce::Component* focused);

// Draws the mark of `focused` into `window`'s graphics; nothing when `area` is empty.
void paint (juce::Graphics& g, const juce::Component& window, const juce::Component* focused);

// The radius of a knob's ring and its centre within the knob.
inline constexpr float knob_ring_radius = 29.0f;
inline const juce::Point<float> knob_centre{46.5f, 42.5f};
} // namespace focus_mark
