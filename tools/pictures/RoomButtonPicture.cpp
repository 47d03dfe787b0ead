// The room buttons: a small dark key with the room's name, dim while another room is shown
// and lit red while its own room is. The window shows each 37 x 25 half through a 37 x 12
// opening centred on it, so only rows 6 to 17 of a half are ever seen.

#include "ArtPalette.h"
#include "Pictures.h"

namespace
{
constexpr int width = 37;
constexpr int half_height = 25;
constexpr int visible_top = 6;
constexpr int visible_height = 12;

void paint_key (juce::Graphics& g, const Typefaces& type, int room, bool lit)
{
    const juce::Rectangle<float> key (0.0f, (float)visible_top, (float)width, (float)visible_height);
    const auto face = key.reduced (0.5f);

    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (
            juce::Colour (58, 9, 4), 0.0f, face.getY(), juce::Colour (30, 4, 2), 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face, 2.0f);
        g.setColour (ArtPalette::accent);
        g.drawRoundedRectangle (face, 2.0f, 1.0f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (
            juce::Colour (34, 34, 37), 0.0f, face.getY(), juce::Colour (18, 18, 20), 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face, 2.0f);
        g.setColour (juce::Colour (62, 62, 67));
        g.drawRoundedRectangle (face, 2.0f, 1.0f);
    }

    g.setFont (font_of (type.label, 10.0f, 0.0f));
    g.setColour (lit ? ArtPalette::accent_bright : juce::Colour (140, 140, 146));
    g.drawFittedText (
        "ROOM " + juce::String (room), key.reduced (3.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
}
} // namespace

juce::Image draw_room_button (const Typefaces& typefaces, int room, int scale)
{
    juce::Image image (juce::Image::ARGB, width * scale, half_height * 2 * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float)scale));
    paint_key (g, typefaces, room, false);
    g.setOrigin ({0, half_height});
    paint_key (g, typefaces, room, true);
    return image;
}
