#pragma once

#include "Bands.h"
#include "RoomDescriptions.h"

#include <vector>

// Image sources of a rectangular room: every path from a source to a receiver by specular
// reflections, up to a given time, with its delay and per-band amplitude (1/r spreading, the
// walls' absorption and the air's).
namespace loftmere::rooms
{
struct Arrival
{
    double delay; // seconds
    BandValues amplitude;
    int order;    // number of reflections
    Point3 image; // where the path seems to come from
};

struct ShoeBox
{
    Box plan;
    double height;
    // The surfaces' materials: plan walls at left, right, top and bottom, then floor and ceiling.
    BandValues left, right, top, bottom, floor, ceiling;
};

ShoeBox main_room_box (const Room& r);
ShoeBox booth_box (const Room& r);

std::vector<Arrival> image_sources (const ShoeBox& box, const Point3& source, const Point3& receiver, double max_delay);
} // namespace loftmere::rooms
