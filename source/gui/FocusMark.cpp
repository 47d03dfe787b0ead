#include "FocusMark.h"
#include "Knob.h"
#include "Palette.h"

namespace focus_mark
{
namespace
{
// Whether `control` and every component between it and `window` are visible.
bool visible_within (const juce::Component& window, const juce::Component& control)
{
    for (auto* part = &control; part != &window; part = part->getParentComponent())
        if (part == nullptr || !part->isVisible())
            return false;
    return true;
}
} // namespace

juce::Rectangle<float> area (const juce::Component& window, const juce::Component* focused)
{
    if (focused == nullptr || focused == &window || !window.isParentOf (focused) || !visible_within (window, *focused))
        return {};
    if (dynamic_cast<const Knob*> (focused) != nullptr)
    {
        const auto centre = window.getLocalPoint (focused, knob_centre);
        return juce::Rectangle<float> (2.0f * knob_ring_radius, 2.0f * knob_ring_radius).withCentre (centre);
    }
    return window.getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (2.0f);
}

void paint (juce::Graphics& g, const juce::Component& window, const juce::Component* focused)
{
    const auto mark = area (window, focused);
    if (mark.isEmpty())
        return;
    g.setColour (Palette::accent_bright.withAlpha (0.9f));
    if (dynamic_cast<const Knob*> (focused) != nullptr)
        g.drawEllipse (mark, 1.5f);
    else
        g.drawRoundedRectangle (mark, 3.0f, 1.5f);
}
} // namespace focus_mark
