/*
 * Builds a 3D scene from a room's description and paints it into an image with a vignette and
 * grain. Geometry is added in steps: the shell, then details chosen by room number, then ledges,
 * booth, loudspeaker and lamps. Each flat face carries a shine, a tile count and a layer; lower
 * layers are painted first, so details on a wall cover it whatever their distance. The finished
 * scene is drawn through a camera chosen for the room, and the pixel effects come last because
 * they work on the painted image.
 */
#include "RoomPhoto.h"

#include "Scene.h"

#include <random>

namespace loftmere::rooms
{
namespace
{
// Material colours carry no alpha, and JUCE would read them as fully transparent. Setting the top
// byte turns 0x6b4a2e into the opaque 0xff6b4a2e.
juce::Colour colour_of (const Material& m) { return juce::Colour ((juce::uint32) (0xff000000 | m.colour)); }

void add_shell (Scene& scene, const Room& r)
{
    const auto& w = r.walls;
    const auto h = r.height;
    const Point3 a{w.left, w.top, 0.0}, b{w.right, w.top, 0.0}, c{w.right, w.bottom, 0.0}, d{w.left, w.bottom, 0.0};
    // Takes the corner by value, so the floor corners stay at z = 0 while their copies move to the
    // ceiling.
    const auto up = [h] (Point3 p)
    {
        p.z = h;
        return p;
    };
    const auto wall = colour_of (r.wall_material);
    // Corners must run around the edge of the face, as the scene interpolates between neighbours.
    // The 16 by 16 tiles let the lamplight fade across the floor, and the small shine gives it
    // highlights.
    scene.add ({{a, b, c, d}, colour_of (r.floor), 0.15, 16, 0});
    scene.add ({{up (a), up (b), up (c), up (d)}, colour_of (r.ceiling), 0.0, 12, 0});
    scene.add ({{a, b, up (b), up (a)}, wall, 0.0, 14, 0});
    scene.add ({{b, c, up (c), up (b)}, wall, 0.0, 14, 0});
    scene.add ({{c, d, up (d), up (c)}, wall, 0.0, 14, 0});
    scene.add ({{d, a, up (a), up (d)}, wall, 0.0, 14, 0});
}

// Vertical slats along a wall line, standing a little off it.
void add_slats (Scene& scene, const Point3& from, const Point3& to, double bottom, double top, juce::Colour colour)
{
    // One step is about 0.25 m and every second step gets a slat 0.8 steps wide. A 6 m wall has 24
    // steps and 12 slats, the first from 0.125 to 0.325 m. A wall shorter than one step gives a
    // count of 0, so the loop ends before dividing by it.
    const auto length = std::hypot (to.x - from.x, to.y - from.y);
    const auto count = (int)(length / 0.25);
    for (int i = 0; i < count; i += 2)
    {
        const auto t0 = (i + 0.5) / count, t1 = (i + 1.3) / count;
        const Point3 p0{from.x + (to.x - from.x) * t0, from.y + (to.y - from.y) * t0, bottom};
        const Point3 p1{from.x + (to.x - from.x) * t1, from.y + (to.y - from.y) * t1, bottom};
        scene.add ({{p0, p1, {p1.x, p1.y, top}, {p0.x, p0.y, top}}, colour, 0.0, 2, 1});
    }
}

// The booth: a box with its door opening dark and a window of glass beside it.
void add_booth (Scene& scene, const Room& r)
{
    const auto& b = r.booth;
    const auto shell = colour_of (b.walls).brighter (0.4f);
    // The live room's booth lies beyond the outer wall, so it gets no box and shows through its
    // door and window on the shared wall. Booths inside the room need their own shell.
    const auto inside_main = b.plan.left >= r.walls.left && b.plan.right <= r.walls.right &&
                             b.plan.top >= r.walls.top && b.plan.bottom <= r.walls.bottom;
    if (inside_main)
        scene.add_box ({b.plan.left, b.plan.top, 0.0}, {b.plan.right, b.plan.bottom, b.height}, shell);

    const auto dark = juce::Colour (0xff0b0a0c);
    // The booth is lit inside: its window glows a dim warm amber.
    const auto glass = juce::Colour (0xff7a5234);
    const auto half = b.door.width / 2.0;
    constexpr double off = 0.02; // in front of the wall
    switch (b.door.side)
    {
        case Side::top:
        {
            // Subtracting moves the door towards smaller y, onto the main room's side of the wall;
            // the right-hand case adds for the same reason.
            const auto y = b.plan.top - off;
            scene.add ({{{{b.door.centre - half, y, 0.0},
                          {b.door.centre + half, y, 0.0},
                          {b.door.centre + half, y, b.door.height},
                          {b.door.centre - half, y, b.door.height}}},
                        dark,
                        0.0,
                        1,
                        2});
            // The window fills the wall from the booth's left end to just short of the door, and
            // is dropped if 0.3 m or less remains. The live room gets 2.7 to 3.35 m.
            const auto x0 = b.plan.left + 0.2, x1 = b.door.centre - half - 0.25;
            if (x1 > x0 + 0.3)
                scene.add ({{{{x0, y, 1.0}, {x1, y, 1.0}, {x1, y, 2.0}, {x0, y, 2.0}}}, glass, 1.0, 4, 2, 0.22});
            break;
        }
        case Side::right:
        {
            const auto x = b.plan.right + off;
            scene.add ({{{{x, b.door.centre - half, 0.0},
                          {x, b.door.centre + half, 0.0},
                          {x, b.door.centre + half, b.door.height},
                          {x, b.door.centre - half, b.door.height}}},
                        dark,
                        0.0,
                        1,
                        2});
            break;
        }
        default:
            break;
    }
    // A long window in the wall facing the rest of the room.
    const auto x = b.plan.left - off;
    // A booth flush with the left outer wall, as in the small room, has no face there to carry a
    // window. The centimetre of slack absorbs rounding.
    if (b.plan.left > r.walls.left + 0.01)
        scene.add ({{{{x, b.plan.top + 0.25, 1.0},
                      {x, b.plan.bottom - 0.25, 1.0},
                      {x, b.plan.bottom - 0.25, 2.0},
                      {x, b.plan.top + 0.25, 2.0}}},
                    glass,
                    1.0,
                    4,
                    2,
                    0.22});
    const auto y = b.plan.top - off;
    // A door on the top side has already placed its own window in this wall, and a second one
    // would cover the door.
    if (b.plan.top > r.walls.top + 0.01 && b.door.side != Side::top)
        scene.add ({{{{b.plan.left + 0.3, y, 1.0},
                      {b.plan.right - 0.3, y, 1.0},
                      {b.plan.right - 0.3, y, 2.0},
                      {b.plan.left + 0.3, y, 2.0}}},
                    glass,
                    1.0,
                    4,
                    2,
                    0.22});
}

// A rug in the middle of the floor.
void add_rug (Scene& scene, const Room& r, juce::Colour colour)
{
    // Covers the middle 40 % of each direction: 3 to 7 m by 1.8 to 4.2 m in the live room.
    const auto& w = r.walls;
    const auto x0 = w.left + 0.3 * w.width(), x1 = w.left + 0.7 * w.width();
    const auto y0 = w.top + 0.3 * w.depth(), y1 = w.top + 0.7 * w.depth();
    scene.add ({{{{x0, y0, 0.01}, {x1, y0, 0.01}, {x1, y1, 0.01}, {x0, y1, 0.01}}}, colour, 0.0, 8, 1});
}

// Mortar courses on the long brick walls.
void add_brick_courses (Scene& scene, const Room& r)
{
    const auto mortar = colour_of (r.wall_material).darker (0.6f);
    const auto& w = r.walls;
    // Courses start above the floor and repeat every 0.45 m while below the ceiling. The hall's 6
    // m give 13 per wall, the last at 5.85 m.
    for (double z = 0.45; z < r.height; z += 0.45)
        for (const auto y : {w.top + 0.01, w.bottom - 0.01})
            scene.add ({{{{w.left, y, z}, {w.right, y, z}, {w.right, y, z + 0.03}, {w.left, y, z + 0.03}}},
                        mortar,
                        0.0,
                        6,
                        1});
}

void add_ledges (Scene& scene, const Room& r)
{
    for (const auto& ledge : r.ledges)
    {
        const auto colour = colour_of (r.wall_material).darker (0.2f);
        scene.add_box (
            {ledge.plan.left, ledge.plan.top, 0.0}, {ledge.plan.right, ledge.plan.bottom, ledge.height}, colour);
        // A balustrade along the free long edge.
        const auto edge = ledge.plan.top > r.walls.top ? ledge.plan.top : ledge.plan.bottom;
        scene.add_box ({ledge.plan.left, edge - 0.03, ledge.height + 0.9},
                       {ledge.plan.right, edge + 0.03, ledge.height + 0.95},
                       juce::Colour (0xff1a1614));
        for (double x = ledge.plan.left + 0.05; x < ledge.plan.right; x += 1.5)
            scene.add_box (
                {x, edge - 0.03, ledge.height}, {x + 0.05, edge + 0.03, ledge.height + 0.9}, juce::Colour (0xff1a1614));
    }
}

void add_loudspeaker (Scene& scene, const Room& r)
{
    // The source point is the middle of the cabinet, not its base. At a height of 1.4 m the
    // cabinet spans 1.1 to 1.7 m and the stand fills the space below.
    const auto& s = r.source;
    scene.add_box ({s.x - 0.03, s.y - 0.03, 0.0}, {s.x + 0.03, s.y + 0.03, s.z - 0.3}, juce::Colour (0xff111111));
    scene.add_box ({s.x - 0.2, s.y - 0.18, s.z - 0.3}, {s.x + 0.2, s.y + 0.18, s.z + 0.3}, juce::Colour (0xff1c1c1e));
}

// Tall windows in the hall's end wall, a cold light outside.
void add_tall_windows (Scene& scene, const Room& r)
{
    const auto x = r.walls.right - 0.02;
    for (int i = 0; i < 3; ++i)
    {
        const auto y0 = r.walls.top + r.walls.depth() * (0.2 + 0.25 * i), y1 = y0 + 1.1;
        Quad window{{{{x, y0, 2.4}, {x, y1, 2.4}, {x, y1, 5.2}, {x, y0, 5.2}}}, juce::Colour (0xff3a4a66), 0.5, 3, 1};
        // Glow adds to the ambient light, so the panes look lit from outside even where the lamps
        // barely reach.
        window.glow = 0.35;
        scene.add (window);
    }
}

void add_clouds (Scene& scene, const Room& r)
{
    const auto colour = colour_of (r.ceiling).brighter (0.3f);
    const auto z = r.height - 0.35;
    for (int i = 0; i < 3; ++i)
    {
        // Three slabs, each 18 % of the room's width and starting 27 % apart. The live room has
        // them at 1.5, 4.2 and 6.9 m, each 1.8 m wide. The final argument adds the underside, the
        // face seen from below.
        const auto x0 = r.walls.left + r.walls.width() * (0.15 + 0.27 * i);
        scene.add_box (
            {x0, r.walls.top + 1.2, z}, {x0 + r.walls.width() * 0.18, r.walls.bottom - 1.2, z + 0.08}, colour, true);
    }
}

Camera camera_for (const Room& r)
{
    // Widths and depths serve directly as coordinates here, which holds because the rooms' plans
    // start at (0, 0). The target must not lie straight above or below the eye, or the view has no
    // sideways direction.
    switch (r.number)
    {
        case 1: // from the far wall towards the booth
            return {{r.walls.width() * 0.55, 0.35, 1.7}, {r.walls.width() * 0.4, r.walls.bottom, 1.2}, 84.0};
        case 2: // down the hall between the two ledges
            return {{0.4, r.walls.depth() * 0.62, 3.4}, {r.walls.right, r.walls.depth() * 0.45, 1.4}, 80.0};
        default: // from the corner opposite the booth
            return {{r.walls.right - 0.3, r.walls.top + 0.3, 1.7},
                    {r.booth.plan.right - 0.5, r.booth.plan.top + 0.8, 1.0},
                    88.0};
    }
}

void add_lamps (Scene& scene, const Room& r)
{
    const auto warm = juce::Colour (0xffffc48a);
    const auto z = r.height - 0.3;
    scene.add_lamp ({{r.walls.left + r.walls.width() * 0.25, r.walls.top + r.walls.depth() * 0.5, z}, warm, 4.0});
    scene.add_lamp ({{r.walls.left + r.walls.width() * 0.75, r.walls.top + r.walls.depth() * 0.5, z}, warm, 3.6});
    scene.add_lamp ({{r.source.x, r.source.y, r.source.z + 1.0}, juce::Colour (0xffff6a4a), 2.0});
    // Lighting has no shadows, so this lamp also reaches surfaces outside the booth; its low
    // strength limits that.
    scene.add_lamp ({{r.booth.plan.left + 0.5 * r.booth.plan.width(),
                      r.booth.plan.top + 0.5 * r.booth.plan.depth(),
                      r.booth.height - 0.2},
                     warm,
                     1.2});
}

// Darkened corners and a little film grain, the same every run.
void finish (juce::Image& image)
{
    juce::Graphics g (image);
    const auto w = (float)image.getWidth(), h = (float)image.getHeight();
    // Radial, from clear at the centre to 60 % black at the corner distance. It goes on before the
    // grain, so the grain is not dimmed at the edges.
    juce::ColourGradient vignette (
        juce::Colours::transparentBlack, w / 2, h / 2, juce::Colours::black.withAlpha (0.6f), 0.0f, 0.0f, true);
    g.setGradientFill (vignette);
    g.fillAll();

    std::mt19937 grain (1234u);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Gives whole steps from -6 to 6 out of 255. The cast must precede the subtraction, as
            // unsigned values below 6 would wrap. The same offset goes to red, green and blue, so
            // brightness varies but not hue.
            const auto noise = (float)((int)(grain() % 13u) - 6) / 255.0f;
            const auto c = pixels.getPixelColour (x, y);
            pixels.setPixelColour (x,
                                   y,
                                   juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, c.getFloatRed() + noise),
                                                                juce::jlimit (0.0f, 1.0f, c.getFloatGreen() + noise),
                                                                juce::jlimit (0.0f, 1.0f, c.getFloatBlue() + noise),
                                                                1.0f));
        }
}
} // namespace

juce::Image render_photo (const Room& r, int scale)
{
    Scene scene;
    add_shell (scene, r);
    if (r.number == 1)
    {
        const auto slat = colour_of (r.wall_material).brighter (0.5f);
        add_slats (
            scene, {r.walls.left + 0.05, r.walls.top, 0}, {r.walls.left + 0.05, r.walls.bottom, 0}, 0.3, 2.6, slat);
        add_slats (
            scene, {r.walls.right - 0.05, r.walls.top, 0}, {r.walls.right - 0.05, r.walls.bottom, 0}, 0.3, 2.6, slat);
        add_clouds (scene, r);
    }
    if (r.number == 2)
    {
        add_brick_courses (scene, r);
        add_tall_windows (scene, r);
    }
    else
        add_rug (scene, r, juce::Colour (0xff4a1e1c));
    add_ledges (scene, r);
    add_booth (scene, r);
    add_loudspeaker (scene, r);
    add_lamps (scene, r);

    // The pixel size grows with the scale while the scene is still laid out in 291 by 146 units.
    // The transform enlarges the paths themselves, so edges stay sharp.
    juce::Image image (juce::Image::ARGB, photo_width * scale, photo_height * scale, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff050505));
        g.addTransform (juce::AffineTransform::scale ((float)scale));
        scene.render (g, camera_for (r), photo_width, photo_height);
    }
    // The block above has closed its graphics context by now, so drawing is complete before the
    // pixels are read back.
    finish (image);
    return image;
}
} // namespace loftmere::rooms
