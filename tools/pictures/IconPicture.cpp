// The application icon: the window's knob on a dark tile. From 64 pixels up it is the knob of
// the knob strip itself on a tile brushed like the window's body, and from 128 up it sits in
// the socket and scale the background draws around each knob. Smaller, ribs and sheen would
// blur into grey, so the knob is drawn anew as a plain dome under a pointer at least two
// pixels wide.

#include "IconPicture.h"

#include "ArtPalette.h"
#include "Pictures.h"
#include "PixelNoise.h"
#include "WindowLayout.h"

#include <algorithm>

namespace
{
using juce::Colour;
using juce::Point;
using juce::Rectangle;

// Half past one: a knob turned up past its middle.
const float pointer_angle = WindowLayout::knob_angle (0.65f);

// The smallest size that shows the window's knob itself, and the smallest that shows its scale.
constexpr int detailed_from = 64;
constexpr int scale_from = 128;

Rectangle<float> circle (Point<float> centre, float radius)
{
    return Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
}

// The tile fills the icon but for a margin of a sixteenth, at least a pixel, on every side.
Rectangle<float> tile_of (int size)
{
    const auto margin = (float)std::max (1, size / 16);
    return Rectangle<float> ((float)size, (float)size).reduced (margin);
}

// The knob plate's shading; brushed like the window's body where the grain can be seen.
juce::Image face_texture (int size)
{
    juce::Image texture (juce::Image::RGB, size, size, false);
    {
        juce::Graphics g (texture);
        g.setGradientFill (
            juce::ColourGradient (Colour (40, 40, 44), 0.0f, 0.0f, Colour (19, 19, 22), 0.0f, (float)size, false));
        g.fillAll();
    }
    if (size >= detailed_from)
        brush (texture, size / 12);
    return texture;
}

void paint_tile (juce::Graphics& g, int size)
{
    const auto tile = tile_of (size);
    const auto corner = tile.getWidth() * 0.2f;
    const auto rim = std::max (1.0f, tile.getWidth() / 96.0f);

    g.setColour (ArtPalette::bevel_dark);
    g.fillRoundedRectangle (tile, corner);

    const auto face = tile.reduced (rim);
    g.setFillType (juce::FillType (face_texture (size), {}));
    g.fillRoundedRectangle (face, corner - rim);

    // The light from above catches the upper edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.2f),
                                             0.0f,
                                             face.getY(),
                                             juce::Colours::transparentWhite,
                                             0.0f,
                                             face.getY() + face.getHeight() * 0.15f,
                                             false));
    g.drawRoundedRectangle (face.reduced (rim / 2.0f), corner - rim * 1.5f, rim);
}

void paint_detailed_knob (juce::Graphics& g, Rectangle<float> tile, int size)
{
    // From window pixels to the icon's. With its scale, the longest marks reach 0.45 of the
    // tile from the centre; without, the knob's skirt reaches 0.36.
    const auto with_scale = size >= scale_from;
    const auto scale = tile.getWidth() * (with_scale ? 0.45f / 37.0f : 0.36f / 22.5f);
    const auto centre = tile.getCentre().translated (0.0f, with_scale ? 2.0f * scale : 0.0f);

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (
        juce::AffineTransform::translation (-WindowLayout::knob_centre_in_frame).scaled (scale).translated (centre));
    if (with_scale)
        draw_knob_scale (g, WindowLayout::knob_centre_in_frame);
    draw_knob_frame (g, pointer_angle);
}

void paint_plain_knob (juce::Graphics& g, Rectangle<float> tile, int size)
{
    const auto centre = tile.getCentre();
    const auto radius = tile.getWidth() * 0.36f;

    // Its shadow, a pixel down.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillEllipse (circle (centre.translated (0.0f, 1.0f), radius + 0.5f));

    // The skirt, a ring lit from above, and the cap inside it.
    g.setGradientFill (juce::ColourGradient (
        Colour (150, 150, 158), 0.0f, centre.y - radius, Colour (34, 34, 37), 0.0f, centre.y + radius, false));
    g.fillEllipse (circle (centre, radius));
    const auto cap = circle (centre, radius - std::max (1.0f, radius * 0.15f));
    g.setGradientFill (juce::ColourGradient (
        Colour (62, 62, 67), cap.getX(), cap.getY(), Colour (16, 16, 18), cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);

    // The pointer, from the middle to the cap's edge; its glow would only blur the smallest.
    const auto width = std::max (2.0f, radius * 0.3f);
    juce::Path pointer;
    pointer.startNewSubPath (centre.getPointOnCircumference (radius * 0.15f, pointer_angle));
    pointer.lineTo (centre.getPointOnCircumference (radius - 1.0f - width * 0.3f, pointer_angle));
    if (size >= 24)
    {
        g.setColour (ArtPalette::accent.withAlpha (0.35f));
        g.strokePath (pointer,
                      juce::PathStrokeType (width * 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (ArtPalette::accent_bright);
    g.strokePath (pointer, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Image draw_icon (int size)
{
    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    paint_tile (g, size);
    if (size >= detailed_from)
        paint_detailed_knob (g, tile_of (size), size);
    else
        paint_plain_knob (g, tile_of (size), size);
    return icon;
}
