// The knob: a black ribbed skirt under a dark spun-metal cap with a red pointer. The light
// comes from above and stays put while the ribs and the pointer turn. Also the socket and
// scale the background draws under each knob.

#include "ArtPalette.h"
#include "Pictures.h"
#include "WindowLayout.h"

#include <cmath>
#include <numbers>

namespace
{
using juce::Colour;
using juce::Point;
using juce::Rectangle;

// Radii in frame pixels, nested so that each part stays visible: the cap ends at 17, the groove at
// 18.3, the ribs run from 18.6 to 21.9 and the skirt ends at 22.5.
constexpr float skirt_radius = 22.5f;
constexpr float rib_inner_radius = 18.6f;
constexpr float cap_radius = 17.0f;
constexpr int rib_count = 40;

// Light falls from a little left of 12 o'clock.
constexpr float light_angle = -0.45f;

Rectangle<float> circle (Point<float> centre, float radius)
{
    return Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
}

void paint_shadow (juce::Graphics& g, Point<float> centre)
{
    const auto below = centre.translated (0.0f, 1.5f);
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.85f),
                                 below,
                                 juce::Colours::transparentBlack,
                                 below.translated (25.0f, 0.0f),
                                 true);
    // The stop falls at 22.5 / 25 = 0.9 of the radius: dark under the skirt, then fading out over
    // the last 2.5 pixels.
    shadow.addColour (skirt_radius / 25.0f, juce::Colours::black.withAlpha (0.7f));
    g.setGradientFill (shadow);
    g.fillEllipse (circle (below, 25.0f));
}

// Only the ribs take the angle; the gradients are fixed to the frame, which keeps the light still
// as the knob turns. The groove comes last, as the bed for the cap.
void paint_skirt (juce::Graphics& g, Point<float> centre, float angle)
{
    const auto outer = circle (centre, skirt_radius);
    g.setGradientFill (juce::ColourGradient (
        Colour (58, 58, 62), 0.0f, outer.getY(), Colour (10, 10, 11), 0.0f, outer.getBottom(), false));
    g.fillEllipse (outer);

    // Ribs, lit by how squarely they face the light.
    for (int r = 0; r < rib_count; ++r)
    {
        const auto a = angle + (float)r * 2.0f * std::numbers::pi_v<float> / (float)rib_count;
        const auto facing = std::cos (a - light_angle);
        // Maps the cosine from -1..1 to 0..1. Squaring it below darkens the sides: a rib a quarter
        // turn from the light drops from 0.5 to 0.25, while one facing it keeps 1.
        const auto brightness = 0.5f + 0.5f * facing;
        const auto colour = Colour (8, 8, 9).interpolatedWith (Colour (96, 96, 102), brightness * brightness);
        g.setColour (colour);
        g.drawLine ({centre.getPointOnCircumference (rib_inner_radius, a),
                     centre.getPointOnCircumference (skirt_radius - 0.6f, a)},
                    1.1f);
    }

    // The skirt's outer edge: a thin highlight on top.
    juce::ColourGradient rim (juce::Colours::white.withAlpha (0.22f),
                              0.0f,
                              outer.getY(),
                              juce::Colours::transparentWhite,
                              0.0f,
                              centre.y,
                              false);
    g.setGradientFill (rim);
    g.drawEllipse (outer.reduced (0.5f), 1.0f);

    // The groove between the skirt and the cap.
    g.setColour (Colour (5, 5, 6));
    g.fillEllipse (circle (centre, cap_radius + 1.3f));
}

// Takes no angle: the cap carries only lighting and round marks, so the pointer painted over it
// shows the turn.
void paint_cap (juce::Graphics& g, Point<float> centre)
{
    const auto cap = circle (centre, cap_radius);
    g.setGradientFill (juce::ColourGradient (
        Colour (60, 60, 65), cap.getX(), cap.getY(), Colour (16, 16, 18), cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);

    // Spun-metal sheen: two soft opposite highlights around the centre, drawn as thin wedges.
    constexpr int wedges = 120;
    for (int w = 0; w < wedges; ++w)
    {
        const auto a0 = (float)w * 2.0f * std::numbers::pi_v<float> / (float)wedges;
        // Each wedge spans 3 degrees plus 0.01 radians of overlap; without that, the antialiased
        // edges of neighbours would leave faint spokes.
        const auto a1 = a0 + 2.0f * std::numbers::pi_v<float> / (float)wedges + 0.01f;
        const auto mid = (a0 + a1) / 2.0f;
        // The absolute value gives two peaks half a turn apart, about 60 degrees left of 12
        // o'clock and 120 right of it. The sixth power narrows them: 30 degrees off a peak, about
        // 0.42 is left.
        const auto sheen = std::pow (std::abs (std::cos (mid - light_angle + 0.6f)), 6.0f);
        // Below this the alpha would be under 0.0011, less than one step of 255, so the wedge
        // would not show.
        if (sheen < 0.01f)
            continue;
        juce::Path wedge;
        wedge.addPieSegment (cap.reduced (0.6f), a0, a1, 0.0f);
        g.setColour (juce::Colours::white.withAlpha (0.11f * sheen));
        g.fillPath (wedge);
    }

    // Fine concentric turning marks.
    for (float r = 2.5f; r < cap_radius - 0.5f; r += 1.5f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.10f));
        g.drawEllipse (circle (centre, r), 0.5f);
    }

    // The cap's bevel: bright on the upper edge, dark on the lower.
    juce::ColourGradient bevel (juce::Colours::white.withAlpha (0.35f),
                                0.0f,
                                cap.getY(),
                                juce::Colours::black.withAlpha (0.5f),
                                0.0f,
                                cap.getBottom(),
                                false);
    g.setGradientFill (bevel);
    g.drawEllipse (cap.reduced (0.5f), 1.0f);
}

// Needs the finished cap beneath it. With its round end the bright line reaches 16.2 pixels,
// inside the cap's 17; the glow reaches 17.5, slightly into the groove.
void paint_pointer (juce::Graphics& g, Point<float> centre, float angle)
{
    const juce::Line<float> pointer (centre.getPointOnCircumference (6.0f, angle),
                                     centre.getPointOnCircumference (15.0f, angle));
    juce::Path glow;
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (glow,
                            [&]
                            {
                                juce::Path p;
                                p.startNewSubPath (pointer.getStart());
                                p.lineTo (pointer.getEnd());
                                return p;
                            }());
    g.setColour (ArtPalette::accent.withAlpha (0.28f));
    g.fillPath (glow);

    juce::Path line;
    line.startNewSubPath (pointer.getStart());
    line.lineTo (pointer.getEnd());
    g.setColour (ArtPalette::accent_bright);
    g.strokePath (line, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The pointer continues as a small mark on the skirt.
    g.setColour (ArtPalette::accent);
    // Spans 19.45 to 21.75 pixels from the centre, between the groove and the skirt's edge.
    g.fillEllipse (circle (centre.getPointOnCircumference (20.6f, angle), 1.15f));
}
} // namespace

void draw_knob_frame (juce::Graphics& g, float angle)
{
    juce::Graphics::ScopedSaveState state (g);
    // The clip follows the caller's origin and transform, so both must be set before the call; the
    // saved state gives the caller its own clip back.
    g.reduceClipRegion (WindowLayout::frame_drawing_area);

    const auto centre = WindowLayout::knob_centre_in_frame;
    paint_shadow (g, centre);
    paint_skirt (g, centre, angle);
    paint_cap (g, centre);
    paint_pointer (g, centre, angle);

    // A soft reflection of the light over the top of the knob.
    juce::ColourGradient shine (juce::Colours::white.withAlpha (0.07f),
                                centre.x,
                                centre.y - 14.0f,
                                juce::Colours::transparentWhite,
                                centre.x,
                                centre.y + 2.0f,
                                false);
    g.setGradientFill (shine);
    // The disc runs from 19 pixels above the centre to 7 below, but the gradient is spent 2 below,
    // so its lower edge doesn't show.
    g.fillEllipse (circle (centre.translated (0.0f, -6.0f), 13.0f));
}

void draw_knob_scale (juce::Graphics& g, Point<float> centre)
{
    // A shallow socket the knob sits in.
    juce::ColourGradient socket (juce::Colours::black.withAlpha (0.55f),
                                 centre.x,
                                 centre.y + 1.0f,
                                 juce::Colours::transparentBlack,
                                 centre.x + 31.0f,
                                 centre.y + 1.0f,
                                 true);
    // At 0.75 of 31, that is 23.25 pixels, just beyond the skirt's 22.5: the socket is still dark
    // where the knob ends and fades out towards the marks.
    socket.addColour (0.75, juce::Colours::black.withAlpha (0.45f));
    g.setGradientFill (socket);
    g.fillEllipse (Rectangle<float> (62.0f, 62.0f).withCentre (centre.translated (0.0f, 1.0f)));

    // Eleven marks over the rotary range; the ends and the middle longer and brighter.
    constexpr int marks = 11;
    for (int m = 0; m < marks; ++m)
    {
        // Eleven marks make ten steps, so the first lands on 0, mark 5 on 0.5 and the last on 1.
        const auto angle = WindowLayout::knob_angle ((float)m / (float)(marks - 1));
        const auto major = m == 0 || m == marks - 1 || m == marks / 2;
        const auto inner = WindowLayout::on_circle (centre, 31.0f, angle);
        const auto outer = WindowLayout::on_circle (centre, major ? 37.0f : 35.0f, angle);
        g.setColour (major ? ArtPalette::mark_bright : ArtPalette::mark);
        g.drawLine ({inner, outer}, major ? 1.7f : 1.3f);
    }
}

juce::Image draw_knob_strip (int scale)
{
    using namespace WindowLayout;
    juce::Image strip (juce::Image::ARGB, frame_width * scale, frame_height * frame_count * scale, true);
    juce::Graphics g (strip);
    // Scaling the context draws the curves at the final resolution. Set before the origins, it
    // scales their offsets too, so everything below stays in single-size pixels.
    g.addTransform (juce::AffineTransform::scale ((float)scale));
    for (int n = 0; n < frame_count; ++n)
    {
        // setOrigin adds to the current origin, so each frame must start from a restored state;
        // otherwise frame 2 would land 1 + 2 = 3 frame heights down.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin ({0, n * frame_height});
        g.reduceClipRegion (0, 0, frame_width, frame_height);
        // Dividing by the count less one puts the last frame at exactly 1; of 129 frames, number
        // 64 is at 64 / 128 = 0.5.
        draw_knob_frame (g, knob_angle ((float)n / (float)(frame_count - 1)));
    }
    return strip;
}
