#pragma once

#include "Bands.h"
#include "MicrophoneTable.h"

#include <array>
#include <cstdint>
#include <vector>

// The three rooms of LOFTMERE: plan, height, materials, booth, ledges, source and the plan
// drawing's origin and scale. Plan coordinates are metres, x to the right and y down the
// plan; z is the height above the main floor.
namespace loftmere::rooms
{
struct Point3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

double distance (const Point3& a, const Point3& b);

struct Box
{
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0; // plan extent in metres
    double width() const { return right - left; }
    double depth() const { return bottom - top; }
    bool contains (double x, double y) const { return x > left && x < right && y > top && y < bottom; }
};

struct Material
{
    const char* name;
    BandValues absorption;
    std::uint32_t colour; // 0xRRGGBB, for the room pictures
};

enum class Side
{
    top,
    bottom,
    left,
    right
};

// An opening in one wall of the booth, on the side facing the main room.
struct Door
{
    Side side;
    double centre; // along the wall: x for top/bottom walls, y for left/right walls
    double width;
    double height;
    double area() const { return width * height; }
};

struct Booth
{
    Box plan;
    double height;
    Material walls, floor, ceiling;
    Door door;
    Point3 door_centre() const; // a point in the doorway, at half the door's height
};

struct Ledge
{
    const char* name;
    Box plan;
    double height; // of its top above the main floor
};

struct Room
{
    int number;
    const char* name;
    Box walls; // the outer walls of the main room
    double height;
    Material wall_material, floor, ceiling;
    Booth booth;
    std::vector<Ledge> ledges;
    Point3 source;
    double plan_origin_x, plan_origin_y; // plan pixel of the point (0, 0) m
    double plan_scale;                   // plan pixels per metre
    double mixing_time;                  // seconds: where the modelled reflections hand over to the tail
    int first_index;
    int microphone_count;
};

const std::array<Room, 3>& rooms();
const Room& room (int number); // 1, 2 or 3
const Room& room_of_microphone (int index);

// Plan pixels of a point in metres and back.
double plan_x (const Room& r, double metres_x);
double plan_y (const Room& r, double metres_y);

constexpr double microphone_height = 1.5; // above the floor it stands on
constexpr double capsule_spacing = 0.2;   // the stereo pair's two omnidirectional capsules, along x

// Where microphone k stands: the centre of its plan button in metres, at its height.
Point3 microphone_position (int index);
// Capsule 0 (left channel) or 1 (right channel) of microphone k.
Point3 capsule_position (int index, int channel);
// The height of the floor under a plan point: a ledge's top or the main floor.
double floor_height_at (const Room& r, double x, double y);

// Geometry and reverberation of the main room (booth and ledges taken out of its volume).
double main_volume (const Room& r);
double main_surface (const Room& r);
BandValues main_absorption_area (const Room& r); // sum of S alpha, m^2, per band
BandValues booth_absorption_area (const Room& r);
// Eyring's reverberation time with air absorption, per band, seconds.
BandValues main_reverberation_time (const Room& r);
BandValues booth_reverberation_time (const Room& r);

// The late decay every response of microphone k is designed to have: the main room's, also in
// the booth, whose late sound is the main room's coming in through the door.
BandValues design_reverberation_time (int index);
// Length of the first sound's path from the source to capsule c: straight, or through the
// booth's door for a booth microphone.
double direct_path_length (int index, int channel);
} // namespace loftmere::rooms
