#pragma once

#include "RoomDescriptions.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A minimal 3-D scene for the room photos: flat-coloured quads lit by point lamps, projected
// by a pinhole camera and painted far to near.
namespace loftmere::rooms
{
struct Lamp
{
    Point3 position;
    juce::Colour colour;
    double strength;
};

struct Quad
{
    std::array<Point3, 4> corners; // in order around the quad
    juce::Colour colour;
    double shine = 0.0; // 0 matt ... 1 glossy (glass)
    int tiles = 10;     // subdivision for smooth lighting
    int layer = 1;      // 0: the room's shell, painted first; 1: what stands in it; 2: openings and
                        // panes on those, painted last
    double glow = 0.0;  // light of its own (windows, lamp shades)
};

struct Camera
{
    Point3 position;
    Point3 target;
    double horizontal_fov_degrees = 80.0;
};

class Scene
{
public:
    void add (const Quad& q) { quads.push_back (q); }
    // An axis-aligned box; faces listed by flags (bottom face left out when on the floor).
    void add_box (const Point3& low, const Point3& high, juce::Colour colour, bool with_bottom = false);
    void add_lamp (const Lamp& lamp) { lamps.push_back (lamp); }

    void render (juce::Graphics& g, const Camera& camera, int width, int height) const;

private:
    std::vector<Quad> quads;
    std::vector<Lamp> lamps;
};
} // namespace loftmere::rooms
