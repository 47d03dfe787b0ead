/*
 * Draws a room's floor plan in translucent lines on a clear image. draw_plan paints the ledges
 * first, then the outer and booth walls with the door's opening left out, and last the door leaf.
 * Geometry stays in metres as axis-parallel segments, compared with on_segment to find shared
 * edges, and to_plan turns it into plan pixels just before drawing.
 */
#include "PlanDrawing.h"

#include <algorithm>
#include <numbers>

namespace loftmere::rooms
{
namespace
{
const juce::Colour wall_colour = juce::Colour (0xffd8362f).withAlpha (0.55f);
const juce::Colour detail_colour = juce::Colour (0xffd8362f).withAlpha (0.32f);
constexpr float wall_thickness = 1.6f;

// Runs parallel to an axis: the code below takes any segment that is not horizontal for a vertical
// one.
struct Segment
{
    double x0, y0, x1, y1; // metres
};

juce::Point<float> to_plan (const Room& r, double x, double y) { return {(float)plan_x (r, x), (float)plan_y (r, y)}; }

// Each side runs from the smaller to the larger coordinate, given left < right and top < bottom;
// draw_wall needs this to cut the opening correctly.
std::array<Segment, 4> sides_of (const Box& b)
{
    return {{{b.left, b.top, b.right, b.top},
             {b.left, b.bottom, b.right, b.bottom},
             {b.left, b.top, b.left, b.bottom},
             {b.right, b.top, b.right, b.bottom}}};
}

// True when part lies wholly within s, in either direction. For s from (0, 0) to (5, 0), a part
// from x = 1 to 2 on that line passes, while one from 4 to 6 fails although it overlaps. The
// tolerance absorbs rounding in computed coordinates.
bool on_segment (const Segment& s, const Segment& part)
{
    constexpr double eps = 1e-9;
    if (std::abs (s.y0 - s.y1) < eps) // horizontal
        return std::abs (part.y0 - s.y0) < eps && std::abs (part.y1 - s.y0) < eps &&
               std::min (part.x0, part.x1) >= std::min (s.x0, s.x1) - eps &&
               std::max (part.x0, part.x1) <= std::max (s.x0, s.x1) + eps;
    return std::abs (part.x0 - s.x0) < eps && std::abs (part.x1 - s.x0) < eps &&
           std::min (part.y0, part.y1) >= std::min (s.y0, s.y1) - eps &&
           std::max (part.y0, part.y1) <= std::max (s.y0, s.y1) + eps;
}

// The door's centre is an x on top and bottom walls and a y on left and right ones. A centre of 2
// and a width of 0.8 span 1.6 to 2.4. The first end returned becomes the hinge in draw_door_leaf.
Segment door_segment (const Booth& b)
{
    const auto half = b.door.width / 2.0;
    switch (b.door.side)
    {
        case Side::top:
            return {b.door.centre - half, b.plan.top, b.door.centre + half, b.plan.top};
        case Side::bottom:
            return {b.door.centre - half, b.plan.bottom, b.door.centre + half, b.plan.bottom};
        case Side::left:
            return {b.plan.left, b.door.centre - half, b.plan.left, b.door.centre + half};
        case Side::right:
            break;
    }
    return {b.plan.right, b.door.centre - half, b.plan.right, b.door.centre + half};
}

// A wall drawn with the door's opening left out where the door lies on it.
void draw_wall (juce::Graphics& g, const Room& r, const Segment& s, const Segment& door)
{
    auto draw = [&] (double x0, double y0, double x1, double y1)
    {
        const auto a = to_plan (r, x0, y0), b = to_plan (r, x1, y1);
        g.drawLine ({a, b}, wall_thickness);
    };
    if (!on_segment (s, door))
    {
        draw (s.x0, s.y0, s.x1, s.y1);
        return;
    }
    // Two pieces remain around the opening: a wall from 0 to 5 with a door from 1.6 to 2.4 is
    // drawn from 0 to 1.6 and from 2.4 to 5.
    if (std::abs (s.y0 - s.y1) < 1e-9)
    {
        draw (s.x0, s.y0, std::min (door.x0, door.x1), s.y0);
        draw (std::max (door.x0, door.x1), s.y0, s.x1, s.y1);
    }
    else
    {
        draw (s.x0, s.y0, s.x0, std::min (door.y0, door.y1));
        draw (s.x0, std::max (door.y0, door.y1), s.x1, s.y1);
    }
}

bool lies_on_outer_wall (const Room& r, const Segment& s)
{
    for (const auto& outer : sides_of (r.walls))
        if (on_segment (outer, s))
            return true;
    return false;
}

// The door leaf, swung open into the booth, and its swing.
void draw_door_leaf (juce::Graphics& g, const Room& r)
{
    const auto& b = r.booth;
    const auto door = door_segment (b);
    const auto hinge = to_plan (r, door.x0, door.y0);
    // In plan pixels, before the image's scale is applied.
    const auto width = (float)(b.door.width * r.plan_scale);
    // Direction into the booth from the door's wall.
    juce::Point<float> inward;
    switch (b.door.side)
    {
        case Side::top:
            inward = {0.0f, 1.0f};
            break;
        case Side::bottom:
            inward = {0.0f, -1.0f};
            break;
        case Side::left:
            inward = {1.0f, 0.0f};
            break;
        case Side::right:
            inward = {-1.0f, 0.0f};
            break;
    }
    // Unit vector from the hinge to the door's other end, provided plan_x and plan_y scale by
    // plan_scale. The door's width must not be zero.
    const auto along = (to_plan (r, door.x1, door.y1) - hinge) / width;
    g.setColour (detail_colour);
    g.drawLine ({hinge, hinge + inward * width}, 1.0f);

    juce::Path swing;
    constexpr int steps = 16;
    for (int i = 0; i <= steps; ++i)
    {
        // The angle runs from 0, the closed door, to a quarter turn, where the arc meets the end
        // of the open leaf.
        const auto a = 0.5f * (float)std::numbers::pi * (float)i / steps;
        const auto p = hinge + (along * std::cos (a) + inward * std::sin (a)) * width;
        if (i == 0)
            swing.startNewSubPath (p);
        else
            swing.lineTo (p);
    }
    juce::Path dashed;
    const float dashes[] = {1.5f, 1.5f};
    juce::PathStrokeType (0.8f).createDashedStroke (dashed, swing, dashes, 2);
    g.fillPath (dashed);
}

void draw_ledge (juce::Graphics& g, const Room& r, const Ledge& ledge)
{
    const auto top_left = to_plan (r, ledge.plan.left, ledge.plan.top);
    const auto bottom_right = to_plan (r, ledge.plan.right, ledge.plan.bottom);
    const juce::Rectangle<float> area (top_left, bottom_right);

    // Faint hatching for the raised floor.
    g.saveState();
    // Hatch lines overshoot the ledge at both ends and are trimmed by this clip, which is restored
    // before the edges are drawn so that they are not cut.
    g.reduceClipRegion (area.toNearestInt());
    g.setColour (detail_colour.withMultipliedAlpha (0.45f));
    // Each line climbs to the right by the area's height, so the first starts that far to the
    // left; otherwise the upper left corner would stay bare.
    for (float x = area.getX() - area.getHeight(); x < area.getRight(); x += 6.0f)
        g.drawLine (x, area.getBottom(), x + area.getHeight(), area.getY(), 0.7f);
    g.restoreState();

    g.setColour (detail_colour);
    for (const auto& s : sides_of (ledge.plan))
    {
        // The room's wall is drawn along this side anyway, so no dashes go under it.
        if (lies_on_outer_wall (r, s))
            continue;
        juce::Path edge, dashed;
        edge.startNewSubPath (to_plan (r, s.x0, s.y0));
        edge.lineTo (to_plan (r, s.x1, s.y1));
        const float dashes[] = {4.0f, 2.0f};
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, edge, dashes, 2);
        g.fillPath (dashed);
    }
}
} // namespace

juce::Image draw_plan (const Room& r, int scale)
{
    juce::Image image (juce::Image::ARGB, plan_width * scale, plan_height * scale, true);
    juce::Graphics g (image);
    // From here on all drawing is in plan pixels, and line widths and dashes grow with the scale
    // too.
    g.addTransform (juce::AffineTransform::scale ((float)scale));

    for (const auto& ledge : r.ledges)
        draw_ledge (g, r, ledge);

    const auto door = door_segment (r.booth);
    // Set after the ledges, which leave their own colour behind, because draw_wall uses the
    // current one.
    g.setColour (wall_colour);
    for (const auto& s : sides_of (r.walls))
        draw_wall (g, r, s, door);
    // A booth side within an outer wall was drawn by the loop above, door opening included.
    // Drawing it again would darken the translucent line.
    for (const auto& s : sides_of (r.booth.plan))
        if (!lies_on_outer_wall (r, s))
            draw_wall (g, r, s, door);
    draw_door_leaf (g, r);
    return image;
}
} // namespace loftmere::rooms
