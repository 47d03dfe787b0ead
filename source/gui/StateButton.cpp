/*
 * Hands the base class an off and an on picture cut from one, then paints the matching half
 * itself: toggling and pressing come from the base class, while the drawing can use either picture
 * size.
 */
#include "StateButton.h"

StateButton::StateButton (const ScaledImage& halves, bool upper_on) : pictures (halves), upper_is_on (upper_on)
{
    const auto& single = halves.layout_picture();
    const auto half_height = single.getHeight() / 2;
    const auto upper = single.getClippedImage ({0, 0, single.getWidth(), half_height});
    const auto lower = single.getClippedImage ({0, half_height, single.getWidth(), half_height});
    const auto& off = upper_is_on ? lower : upper;
    const auto& on = upper_is_on ? upper : lower;

    const auto clear = juce::Colours::transparentBlack;
    // The closing 0.0f is the alpha threshold for hits, so clicks on transparent pixels count too.
    setImages (false, false, true, off, 1.0f, clear, off, 1.0f, clear, on, 1.0f, clear, 0.0f);
    setClickingTogglesState (true);
}

void StateButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // As juce::ImageButton places its pictures: unscaled, centred, rounding towards zero.
    const auto lit = (down && isEnabled()) || getToggleState();
    const auto width = pictures.getWidth();
    const auto half_height = pictures.getHeight() / 2;
    // The upper half shows when both flags agree, whether both true or both false.
    const auto source_y = lit == upper_is_on ? 0 : half_height;
    pictures.draw (g,
                   {(getWidth() - width) / 2, (getHeight() - half_height) / 2, width, half_height},
                   {0, source_y, width, half_height});
}
