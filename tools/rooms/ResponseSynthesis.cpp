#include "ResponseSynthesis.h"

#include "DiffuseField.h"
#include "ImageSources.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace loftmere::rooms
{
namespace
{
// Loss at the door's edges: the booth microphone does not see the source, so the highs
// reaching it through the doorway are weaker.
constexpr BandValues door_edge_gain{1.0, 1.0, 1.0, 0.98, 0.96, 0.94, 0.92};
constexpr int sinc_half_width = 16;
constexpr double door_offset = 0.01; // the doorway points on either side of the wall, metres

struct ChannelPlan
{
    std::vector<Arrival> early; // what is placed sample by sample
    std::vector<Arrival> level; // the reflections that set the tail's level
    BandValues level_scale{};   // energy factor on those (the booth door's coupling)
};

Point3 door_point (const Booth& booth, double outward)
{
    auto p = booth.door_centre();
    switch (booth.door.side)
    {
        case Side::top:
            p.y -= outward;
            break;
        case Side::bottom:
            p.y += outward;
            break;
        case Side::left:
            p.x -= outward;
            break;
        case Side::right:
            p.x += outward;
            break;
    }
    return p;
}

double latest_early_delay (const Room& r) { return r.mixing_time + 0.5 * crossfade_length + 0.001; }

ChannelPlan plan_open_room (const Room& r, const Point3& capsule)
{
    ChannelPlan plan;
    plan.early = image_sources (main_room_box (r), r.source, capsule, latest_early_delay (r));
    plan.level = plan.early;
    plan.level_scale.fill (1.0);
    return plan;
}

ChannelPlan plan_booth (const Room& r, const Point3& capsule)
{
    const auto latest = latest_early_delay (r);
    const auto at_door = image_sources (main_room_box (r), r.source, door_point (r.booth, door_offset), latest);
    const auto in_booth = image_sources (booth_box (r), door_point (r.booth, -door_offset), capsule, latest);
    const auto radiation = std::sqrt (r.booth.door.area() / (4.0 * std::numbers::pi));

    // Sound passes the doorway in proportion to the cosine of its angle of incidence; sound
    // arriving from the booth's side of the wall does not exist (or is blocked by the booth).
    const auto inside_point = door_point (r.booth, -1.0);
    const auto door = door_point (r.booth, 0.0);
    const Point3 inward{inside_point.x - door.x, inside_point.y - door.y, inside_point.z - door.z};

    ChannelPlan plan;
    for (const auto& outside : at_door)
    {
        const Point3 travel{door.x - outside.image.x, door.y - outside.image.y, door.z - outside.image.z};
        const auto cosine = (travel.x * inward.x + travel.y * inward.y + travel.z * inward.z) /
                            std::hypot (travel.x, travel.y, travel.z);
        if (cosine <= 0.0)
            continue;
        for (const auto& inside : in_booth)
        {
            const auto delay = outside.delay + inside.delay;
            if (delay > latest)
                continue;
            Arrival a{delay, {}, outside.order + inside.order, inside.image};
            for (std::size_t b = 0; b < band_count; ++b)
                a.amplitude[b] =
                    outside.amplitude[b] * inside.amplitude[b] * radiation * std::sqrt (cosine) * door_edge_gain[b];
            plan.early.push_back (a);
        }
    }

    // The booth's diffuse energy is the main room's times S / (A + S), S the door's area and A
    // the booth's absorption area.
    plan.level = at_door;
    const auto absorption = booth_absorption_area (r);
    for (std::size_t b = 0; b < band_count; ++b)
        plan.level_scale[b] = r.booth.door.area() / (absorption[b] + r.booth.door.area());
    return plan;
}

// Windowed-sinc placement of one arrival at a fractional sample position in every band.
void place (std::array<std::vector<double>, band_count>& bands, const Arrival& arrival)
{
    const auto position = arrival.delay * sample_rate;
    const auto whole = (int)std::floor (position);
    const auto fraction = position - whole;
    for (int j = -sinc_half_width; j <= sinc_half_width; ++j)
    {
        const auto i = whole + j;
        if (i < 0 || i >= (int)bands[0].size())
            continue;
        const auto x = j - fraction;
        const auto sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
        const auto window = 0.5 + 0.5 * std::cos (std::numbers::pi * x / (sinc_half_width + 1));
        for (std::size_t b = 0; b < band_count; ++b)
            bands[b][(std::size_t)i] += arrival.amplitude[b] * sinc * window;
    }
}

// Power per sample of the reflections just before the mixing time, brought to the mixing
// time along the band's decay.
BandValues reflection_power (const ChannelPlan& plan, double mixing_time, const BandValues& decay_rate)
{
    auto first = mixing_time;
    for (const auto& a : plan.level)
        first = std::min (first, a.delay);
    const auto start = std::max (mixing_time - 0.04, first + 0.002);

    BandValues power{};
    for (const auto& a : plan.level)
        if (a.order >= 1 && a.delay >= start && a.delay <= mixing_time)
            for (std::size_t b = 0; b < band_count; ++b)
                power[b] += a.amplitude[b] * a.amplitude[b] * std::exp (2.0 * decay_rate[b] * (a.delay - mixing_time));
    for (std::size_t b = 0; b < band_count; ++b)
        power[b] *= plan.level_scale[b] / ((mixing_time - start) * sample_rate);
    return power;
}
} // namespace

StereoResponse synthesise_response (int index, const BandSplit& split)
{
    const auto& mic = microphone (index);
    const auto& r = room (mic.room);
    const auto frames = mic.frames;
    const auto tm = r.mixing_time;
    const auto t60 = design_reverberation_time (index);

    BandValues decay_rate{};
    for (std::size_t b = 0; b < band_count; ++b)
        decay_rate[b] = 3.0 * std::numbers::ln10 / t60[b];

    std::array<ChannelPlan, 2> plans;
    for (int c = 0; c < 2; ++c)
        plans[(std::size_t)c] = is_booth (mic) ? plan_booth (r, capsule_position (index, c))
                                               : plan_open_room (r, capsule_position (index, c));

    // One tail level for both channels, from their mean reflection power.
    const auto p0 = reflection_power (plans[0], tm, decay_rate);
    const auto p1 = reflection_power (plans[1], tm, decay_rate);
    BandValues tail_level{};
    for (std::size_t b = 0; b < band_count; ++b)
        tail_level[b] = std::sqrt (0.5 * (p0[b] + p1[b]));

    // The tail is the room's diffuse field as the two capsules hear it.
    const auto noise = diffuse_noise (
        0x4c4f46544d455245ULL + 2 * (std::uint64_t)index, frames, std::bit_width ((unsigned)split.size()) - 1);

    StereoResponse response;
    for (std::size_t c = 0; c < 2; ++c)
    {
        std::array<std::vector<double>, band_count> trains;
        for (auto& t : trains)
            t.assign ((std::size_t)frames, 0.0);
        for (const auto& a : plans[c].early)
            place (trains, a);
        const auto early = split.join (trains, frames);

        const auto noise_bands = split.split (noise[c], frames);

        auto& out = response[c];
        out.assign ((std::size_t)frames, 0.0);
        std::vector<double> dc_shape ((std::size_t)frames);
        for (int i = 0; i < frames; ++i)
        {
            const auto t = i / sample_rate;
            const auto s = std::clamp ((t - (tm - 0.5 * crossfade_length)) / crossfade_length, 0.0, 1.0);
            const auto fade_in = std::sin (0.5 * std::numbers::pi * s);
            const auto fade_out = std::cos (0.5 * std::numbers::pi * s);

            double tail = 0.0;
            if (fade_in > 0.0)
                for (std::size_t b = 0; b < band_count; ++b)
                    tail += tail_level[b] * noise_bands[b][(std::size_t)i] * std::exp (-decay_rate[b] * (t - tm));

            const auto remaining = (frames - 1 - i) / sample_rate;
            const auto e = std::clamp (remaining / end_fade_length, 0.0, 1.0);
            const auto end_fade = 0.5 - 0.5 * std::cos (std::numbers::pi * e);
            out[(std::size_t)i] = (early[(std::size_t)i] * fade_out + tail * fade_in) * end_fade;
            dc_shape[(std::size_t)i] = fade_in * end_fade * std::exp (-decay_rate[0] * (t - tm));
        }

        // The fades leave a trace of DC; take it out along the slowest band's decay, so that
        // the correction is gone by the time the tail is.
        const auto mean = std::accumulate (out.begin(), out.end(), 0.0);
        const auto shape_sum = std::accumulate (dc_shape.begin(), dc_shape.end(), 0.0);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] -= mean * dc_shape[i] / shape_sum;
    }
    return response;
}
} // namespace loftmere::rooms
