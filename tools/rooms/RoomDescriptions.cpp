/*
 * Keeps a fixed table of three rooms and works out their geometry and acoustics. A room is looked
 * up by number or through a microphone's table entry; its plan boxes then give areas and volumes,
 * which the Eyring formula turns into decay times per band. The same boxes decide how high a
 * microphone stands, so moving a ledge changes both the reverberation and the positions on it. The
 * room table is built once and never changes afterwards.
 */
#include "RoomDescriptions.h"

#include <cmath>
#include <stdexcept>

namespace loftmere::rooms
{
namespace
{
// Absorption coefficients, 125 Hz to 8 kHz.
const Material oak_floor{"oak boards on joists", {0.15, 0.11, 0.10, 0.07, 0.06, 0.06, 0.06}, 0x6b4a2e};
const Material studio_walls{"plaster with slatted wood panels", {0.24, 0.22, 0.20, 0.18, 0.17, 0.16, 0.16}, 0x4a3b32};
const Material absorber_clouds{
    "mineral-wool clouds over plaster", {0.30, 0.42, 0.50, 0.55, 0.55, 0.52, 0.50}, 0x2c2a2a};
const Material brick_walls{"bare brick with hung drapes", {0.20, 0.20, 0.24, 0.26, 0.27, 0.27, 0.26}, 0x5a3a2c};
const Material timber_roof{"timber roof boards over insulation", {0.40, 0.36, 0.32, 0.28, 0.26, 0.24, 0.22}, 0x3b2f26};
const Material screed_floor{"sealed screed", {0.04, 0.04, 0.05, 0.06, 0.06, 0.07, 0.07}, 0x4b4744};
const Material board_walls{
    "plasterboard on studs with bass traps", {0.17, 0.16, 0.13, 0.12, 0.12, 0.12, 0.12}, 0x3d3a3f};
const Material rug_floor{"painted concrete with a rug", {0.06, 0.08, 0.12, 0.16, 0.18, 0.18, 0.18}, 0x3a2326};
const Material plaster_ceiling{"plasterboard ceiling", {0.16, 0.13, 0.10, 0.08, 0.08, 0.08, 0.08}, 0x2e2e30};
// Walls and ceiling of all three booths. Where a booth stands inside its room, this foam also
// counts on the booth's outer faces, so editing it shifts the main room's decay too.
const Material booth_foam{"foam wedges over bass traps", {0.48, 0.50, 0.50, 0.48, 0.46, 0.44, 0.42}, 0x29262b};
const Material booth_floor{"thin carpet on boards", {0.10, 0.12, 0.16, 0.22, 0.28, 0.30, 0.30}, 0x2b2224};

// The returned order must follow the room numbers, because room() finds an entry by position.
std::array<Room, 3> make_rooms()
{
    Room live{};
    live.number = 1;
    live.name = "studio live room";
    live.walls = {0.0, 0.0, 10.0, 6.0};
    live.height = 3.5;
    live.wall_material = studio_walls;
    live.floor = oak_floor;
    live.ceiling = absorber_clouds;
    // The booth's top edge, y = 6.0, is the room's bottom wall, so this booth lies outside the
    // main room and takes nothing from its volume.
    live.booth = {{2.5, 6.0, 4.5, 7.5}, 2.6, booth_foam, booth_floor, booth_foam, {Side::top, 4.0, 0.8, 2.1}};
    live.source = {8.0, 3.0, 1.4};
    live.plan_origin_x = 84.0;
    live.plan_origin_y = 7.0;
    live.plan_scale = 18.0;
    live.mixing_time = 0.060;
    live.first_index = 0;
    live.microphone_count = 9;

    Room hall{};
    hall.number = 2;
    hall.name = "hall with two ledges";
    hall.walls = {0.0, 0.0, 19.0, 11.0};
    hall.height = 6.0;
    hall.wall_material = brick_walls;
    hall.floor = screed_floor;
    hall.ceiling = timber_roof;
    hall.booth = {{8.5, 5.5, 12.5, 7.0}, 2.5, booth_foam, booth_floor, booth_foam, {Side::right, 6.25, 0.8, 2.1}};
    hall.ledges = {{"Ledge 2", {2.0, 0.0, 14.0, 3.0}, 2.0}, {"Ledge 1", {3.0, 9.0, 16.0, 11.0}, 2.0}};
    hall.source = {17.6, 2.0, 1.4};
    hall.plan_origin_x = 36.0;
    hall.plan_origin_y = 9.0;
    hall.plan_scale = 12.0;
    hall.mixing_time = 0.080;
    // Continues after the live room's indices 0 to 8. These run from 9 to 17 and the small room's
    // from 18 to 22, so changing a count means moving the later starts.
    hall.first_index = 9;
    hall.microphone_count = 9;

    Room small{};
    small.number = 3;
    small.name = "small room";
    small.walls = {0.0, 0.0, 7.5, 5.0};
    small.height = 3.0;
    small.wall_material = board_walls;
    small.floor = rug_floor;
    small.ceiling = plaster_ceiling;
    small.booth = {{0.0, 3.4, 3.0, 5.0}, 2.6, booth_foam, booth_floor, booth_foam, {Side::right, 4.3, 0.8, 2.1}};
    small.source = {6.8, 2.6, 1.4};
    small.plan_origin_x = 80.0;
    small.plan_origin_y = 40.0;
    small.plan_scale = 20.0;
    small.mixing_time = 0.050;
    small.first_index = 18;
    small.microphone_count = 5;

    return {live, hall, small};
}

// Touching an outer wall still counts as inside, which the corner booth of the small room depends
// on.
bool booth_inside_walls (const Room& r)
{
    const auto& b = r.booth.plan;
    return b.left >= r.walls.left && b.right <= r.walls.right && b.top >= r.walls.top && b.bottom <= r.walls.bottom;
}

// In the hall, Ledge 2 has a free long edge of 12 m and two ends of 3 m, times 2 m of height: 36
// m². Ledge 1 adds 34 m².
double ledge_front_area (const Room& r)
{
    double area = 0.0;
    for (const auto& ledge : r.ledges)
    {
        // The faces not against an outer wall.
        double free_edges = 0.0;
        free_edges += ledge.plan.top > r.walls.top ? ledge.plan.width() : 0.0;
        free_edges += ledge.plan.bottom < r.walls.bottom ? ledge.plan.width() : 0.0;
        free_edges += ledge.plan.left > r.walls.left ? ledge.plan.depth() : 0.0;
        free_edges += ledge.plan.right < r.walls.right ? ledge.plan.depth() : 0.0;
        area += free_edges * ledge.height;
    }
    return area;
}

// The small room's booth sits in a corner, leaving its top (3.0 m) and right (1.6 m) sides free:
// 4.6 m by 2.6 m gives 11.96 m². A booth outside the room adds nothing.
double booth_exterior_wall_area (const Room& r)
{
    if (!booth_inside_walls (r))
        return 0.0;
    const auto& b = r.booth;
    double free_edges = 0.0;
    free_edges += b.plan.top > r.walls.top ? b.plan.width() : 0.0;
    free_edges += b.plan.bottom < r.walls.bottom ? b.plan.width() : 0.0;
    free_edges += b.plan.left > r.walls.left ? b.plan.depth() : 0.0;
    free_edges += b.plan.right < r.walls.right ? b.plan.depth() : 0.0;
    return free_edges * b.height;
}

double booth_volume (const Room& r) { return r.booth.plan.width() * r.booth.plan.depth() * r.booth.height; }

// Needs a positive surface and a mean absorption below 1, since the logarithm has no finite value
// from there on. The live room at 1 kHz has 57.36 m² of absorption over 232 m², a mean of 0.247,
// which gives about 0.51 s before air absorption shortens it.
BandValues eyring (double volume, double surface, const BandValues& absorption_area)
{
    BandValues t{};
    for (std::size_t b = 0; b < band_count; ++b)
    {
        const auto mean_alpha = absorption_area[b] / surface;
        t[b] = 0.161 * volume / (-surface * std::log (1.0 - mean_alpha) + 4.0 * air_energy_attenuation (b) * volume);
    }
    return t;
}

double booth_surface (const Room& r)
{
    const auto& b = r.booth;
    return 2.0 * b.plan.width() * b.plan.depth() + 2.0 * (b.plan.width() + b.plan.depth()) * b.height;
}
} // namespace

double distance (const Point3& a, const Point3& b) { return std::hypot (a.x - b.x, a.y - b.y, a.z - b.z); }

// The right side is handled after the switch, so each path returns a point. The live room's door
// gives (4.0, 6.0, 1.05).
Point3 Booth::door_centre() const
{
    switch (door.side)
    {
        case Side::top:
            return {door.centre, plan.top, door.height / 2.0};
        case Side::bottom:
            return {door.centre, plan.bottom, door.height / 2.0};
        case Side::left:
            return {plan.left, door.centre, door.height / 2.0};
        case Side::right:
            break;
    }
    return {plan.right, door.centre, door.height / 2.0};
}

// Built on the first call and kept for the rest of the program, so references handed out by room()
// stay valid.
const std::array<Room, 3>& rooms()
{
    static const auto table = make_rooms();
    return table;
}

// The range check comes before the cast, as 0 or a negative number would otherwise become a huge
// index.
const Room& room (int number)
{
    if (number < 1 || number > 3)
        throw std::out_of_range ("room number out of range");
    return rooms()[(std::size_t) (number - 1)];
}

const Room& room_of_microphone (int index) { return room (microphone (index).room); }

double plan_x (const Room& r, double metres_x) { return r.plan_origin_x + r.plan_scale * metres_x; }
double plan_y (const Room& r, double metres_y) { return r.plan_origin_y + r.plan_scale * metres_y; }

// Points exactly on a ledge's edge count as main floor. The first match wins, so ledges should not
// overlap.
double floor_height_at (const Room& r, double x, double y)
{
    for (const auto& ledge : r.ledges)
        if (ledge.plan.contains (x, y))
            return ledge.height;
    return 0.0;
}

// Inverts plan_x and plan_y, then looks up the floor at the result. A hall button centred on pixel
// (156, 33) lands at x = 10, y = 2 on Ledge 2, so z is 2.0 + 1.5 = 3.5.
Point3 microphone_position (int index)
{
    const auto& m = microphone (index);
    const auto& r = room (m.room);
    const auto x = (button_centre_x (m) - r.plan_origin_x) / r.plan_scale;
    const auto y = (button_centre_y (m) - r.plan_origin_y) / r.plan_scale;
    return {x, y, floor_height_at (r, x, y) + microphone_height};
}

// The height comes from the pair's centre, so both capsules stay level even beside a ledge's edge.
Point3 capsule_position (int index, int channel)
{
    auto p = microphone_position (index);
    p.x += (channel == 0 ? -0.5 : 0.5) * capsule_spacing;
    return p;
}

// For the hall: 1254 m³, less 15 for the booth and 72 and 52 for the ledges, leaves 1115 m³.
double main_volume (const Room& r)
{
    auto volume = r.walls.width() * r.walls.depth() * r.height;
    if (booth_inside_walls (r))
        volume -= booth_volume (r);
    for (const auto& ledge : r.ledges)
        volume -= ledge.plan.width() * ledge.plan.depth() * ledge.height;
    return volume;
}

// Ledge tops replace the floor they cover, so the floor area needs no correction for them.
double main_surface (const Room& r)
{
    const auto floor = r.walls.width() * r.walls.depth();
    const auto walls = 2.0 * (r.walls.width() + r.walls.depth()) * r.height;
    return 2.0 * floor + walls + ledge_front_area (r) + booth_exterior_wall_area (r);
}

// Ledge fronts absorb like the room's walls and ledge tops like its floor.
BandValues main_absorption_area (const Room& r)
{
    const auto floor = r.walls.width() * r.walls.depth();
    const auto walls = 2.0 * (r.walls.width() + r.walls.depth()) * r.height + ledge_front_area (r);
    const auto booth_walls = booth_exterior_wall_area (r);
    BandValues area{};
    for (std::size_t b = 0; b < band_count; ++b)
        area[b] = floor * (r.floor.absorption[b] + r.ceiling.absorption[b]) + walls * r.wall_material.absorption[b] +
                  booth_walls * r.booth.walls.absorption[b];
    return area;
}

BandValues booth_absorption_area (const Room& r)
{
    const auto& b = r.booth;
    const auto floor = b.plan.width() * b.plan.depth();
    const auto walls = 2.0 * (b.plan.width() + b.plan.depth()) * b.height - b.door.area();
    BandValues area{};
    for (std::size_t k = 0; k < band_count; ++k)
        area[k] = floor * (b.floor.absorption[k] + b.ceiling.absorption[k]) + walls * b.walls.absorption[k];
    return area;
}

BandValues main_reverberation_time (const Room& r)
{
    return eyring (main_volume (r), main_surface (r), main_absorption_area (r));
}

BandValues booth_reverberation_time (const Room& r)
{
    return eyring (booth_volume (r), booth_surface (r), booth_absorption_area (r));
}

BandValues design_reverberation_time (int index) { return main_reverberation_time (room_of_microphone (index)); }

// The booth path bends at one point, the door's centre. For the live room the first leg is about
// 5.01 m, whichever capsule is asked for.
double direct_path_length (int index, int channel)
{
    const auto& r = room_of_microphone (index);
    const auto capsule = capsule_position (index, channel);
    if (!is_booth (microphone (index)))
        return distance (r.source, capsule);
    const auto door = r.booth.door_centre();
    return distance (r.source, door) + distance (door, capsule);
}
} // namespace loftmere::rooms
