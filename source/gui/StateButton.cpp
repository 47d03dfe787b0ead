#include "StateButton.h"

StateButton::StateButton (const juce::Image& halves, bool upper_is_on)
{
    const auto half_height = halves.getHeight() / 2;
    const auto upper = halves.getClippedImage ({0, 0, halves.getWidth(), half_height});
    const auto lower = halves.getClippedImage ({0, half_height, halves.getWidth(), half_height});
    const auto& off = upper_is_on ? lower : upper;
    const auto& on = upper_is_on ? upper : lower;

    const auto clear = juce::Colours::transparentBlack;
    setImages (false, false, true, off, 1.0f, clear, off, 1.0f, clear, on, 1.0f, clear, 0.0f);
    setClickingTogglesState (true);
}
