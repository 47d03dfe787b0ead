// The preset box's drop-down button: a dark box with a red arrow while the list is closed,
// the same box lit red while it is open.

#include "ArtPalette.h"
#include "Pictures.h"

namespace
{
constexpr int width = 20;
constexpr int half_height = 18;

void paint_box (juce::Graphics& g, bool open)
{
    const juce::Rectangle<float> box (0.0f, 0.0f, (float)width, (float)half_height);

    if (open)
        g.setGradientFill (juce::ColourGradient (
            ArtPalette::accent_bright, 0.0f, 0.0f, ArtPalette::accent.darker (0.3f), 0.0f, box.getBottom(), false));
    else
        g.setGradientFill (juce::ColourGradient (
            juce::Colour (36, 36, 39), 0.0f, 0.0f, juce::Colour (22, 22, 24), 0.0f, box.getBottom(), false));
    g.fillRect (box);

    // A divider on the left, where the box meets the preset name.
    g.setColour (open ? ArtPalette::accent.darker (0.5f) : juce::Colour (8, 8, 9));
    g.fillRect (0.0f, 0.0f, 1.0f, box.getHeight());

    juce::Path arrow;
    const auto centre = box.getCentre().translated (0.5f, 0.5f);
    arrow.addTriangle (centre.x - 4.5f, centre.y - 2.5f, centre.x + 4.5f, centre.y - 2.5f, centre.x, centre.y + 2.5f);
    g.setColour (open ? juce::Colour (16, 4, 2) : ArtPalette::accent);
    g.fillPath (arrow);
}
} // namespace

juce::Image draw_arrow (int scale)
{
    juce::Image image (juce::Image::ARGB, width * scale, half_height * 2 * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float)scale));
    paint_box (g, false);
    g.setOrigin ({0, half_height});
    paint_box (g, true);
    return image;
}
