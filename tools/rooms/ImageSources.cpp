/*
 * Mirrors a source in the six surfaces of a box and turns each image within the delay limit into
 * an arrival at the receiver. Two helpers gather a box from a room's main space or its booth.
 * image_sources converts absorption to amplitude factors, places images on each axis with
 * axis_image and combines the three axes. Arrivals come out in loop order, not sorted by delay.
 */
#include "ImageSources.h"

#include <cmath>
#include <cstdlib>

namespace loftmere::rooms
{
namespace
{
// Absorption is a share of energy, so the amplitude factor is a square root: 0.19 absorbed leaves
// 0.9. Values must not exceed 1, or the root is NaN.
BandValues reflection_factors (const BandValues& absorption)
{
    BandValues r{};
    for (std::size_t b = 0; b < band_count; ++b)
        r[b] = std::sqrt (1.0 - absorption[b]);
    return r;
}

// Image coordinate along one axis and how often the path met each of the axis' two walls.
struct AxisImage
{
    double position;
    int low_hits, high_hits;
};

// Images repeat every two lengths, each with a mirrored partner. With low = 0, length = 5 and
// source = 2, n = 0 mirrored lies at -2 after one low hit, n = 1 mirrored at 8 after one high hit,
// and n = 1 unmirrored at 12 after one of each.
AxisImage axis_image (int n, int mirrored, double source, double low, double length)
{
    const auto s = source - low;
    return {low + 2.0 * n * length + (mirrored ? -s : s), std::abs (n - mirrored), std::abs (n)};
}
} // namespace

ShoeBox main_room_box (const Room& r)
{
    const auto& w = r.wall_material.absorption;
    return {r.walls, r.height, w, w, w, w, r.floor.absorption, r.ceiling.absorption};
}

ShoeBox booth_box (const Room& r)
{
    const auto& w = r.booth.walls.absorption;
    return {r.booth.plan, r.booth.height, w, w, w, w, r.booth.floor.absorption, r.booth.ceiling.absorption};
}

std::vector<Arrival> image_sources (const ShoeBox& box, const Point3& source, const Point3& receiver, double max_delay)
{
    const auto max_path = max_delay * speed_of_sound;
    // This order must match `hits` below, since s indexes both.
    const BandValues* materials[6] = {&box.left, &box.right, &box.top, &box.bottom, &box.floor, &box.ceiling};
    std::array<BandValues, 6> factors{};
    for (std::size_t s = 0; s < 6; ++s)
        factors[s] = reflection_factors (*materials[s]);

    const double lengths[3] = {box.plan.width(), box.plan.depth(), box.height};
    int limits[3];
    // The extra cell allows for source and receiver lying anywhere inside the box: a path of 34 m
    // and a length of 5 m give 4 + 1 = 5.
    for (int a = 0; a < 3; ++a)
        limits[a] = (int)std::ceil (max_path / (2.0 * lengths[a])) + 1;

    std::vector<Arrival> arrivals;
    for (int nx = -limits[0]; nx <= limits[0]; ++nx)
        for (int mx = 0; mx < 2; ++mx)
        {
            const auto ix = axis_image (nx, mx, source.x, box.plan.left, lengths[0]);
            for (int ny = -limits[1]; ny <= limits[1]; ++ny)
                for (int my = 0; my < 2; ++my)
                {
                    const auto iy = axis_image (ny, my, source.y, box.plan.top, lengths[1]);
                    for (int nz = -limits[2]; nz <= limits[2]; ++nz)
                        for (int mz = 0; mz < 2; ++mz)
                        {
                            const auto iz = axis_image (nz, mz, source.z, 0.0, lengths[2]);
                            const auto path = distance ({ix.position, iy.position, iz.position}, receiver);
                            if (path > max_path)
                                continue;

                            const int hits[6] = {
                                ix.low_hits, ix.high_hits, iy.low_hits, iy.high_hits, iz.low_hits, iz.high_hits};
                            Arrival arrival{path / speed_of_sound, {}, 0, {ix.position, iy.position, iz.position}};
                            for (std::size_t b = 0; b < band_count; ++b)
                            {
                                // The 0.1 m floor avoids dividing by zero and caps the spreading
                                // gain at 10; the delay still uses the true path.
                                auto a = 1.0 / std::max (path, 0.1);
                                for (std::size_t s = 0; s < 6; ++s)
                                    a *= std::pow (factors[s][b], hits[s]);
                                // Decibels per km become an amplitude factor: 20 dB per km over 50
                                // m is 1 dB, or about 0.89.
                                a *= std::pow (10.0, -air_attenuation_db_per_km[b] * path / 1000.0 / 20.0);
                                arrival.amplitude[b] = a;
                            }
                            for (auto h : hits)
                                arrival.order += h;
                            arrivals.push_back (arrival);
                        }
                }
        }
    return arrivals;
}
} // namespace loftmere::rooms
