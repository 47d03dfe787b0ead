/*
 * Draws flat, lit quads in perspective with a painter's algorithm, without a depth buffer. Each
 * quad is cut into tiles that are moved into camera space, clipped in front of the eye and given
 * one colour from the lamps. Faces are then sorted by layer and distance and filled from back to
 * front, so nearer faces cover farther ones. Quads and lamps must be added before rendering, which
 * only reads them.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace loftmere::rooms
{
namespace
{
Point3 operator- (const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 operator+ (const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 operator* (const Point3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot (const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross (const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Needs a vector of non-zero length; a zero vector yields NaN components that spread through the
// lighting or the view.
Point3 normalised (const Point3& a) { return a * (1.0 / std::sqrt (dot (a, a))); }

// In camera space, z is the depth along the viewing direction. Projection divides by it, so points
// must pass clip_near first. Screen y grows downwards, hence the minus sign.
struct View
{
    Point3 eye, forward, right, up;
    double focal, cx, cy;

    Point3 to_camera (const Point3& p) const
    {
        const auto d = p - eye;
        return {dot (d, right), dot (d, up), dot (d, forward)};
    }
    juce::Point<float> to_screen (const Point3& c) const
    {
        return {(float)(cx + focal * c.x / c.z), (float)(cy - focal * c.y / c.z)};
    }
};

constexpr double near_plane = 0.05;

// Sutherland-Hodgman against the near plane, in camera coordinates.
std::vector<Point3> clip_near (const std::vector<Point3>& polygon)
{
    // Walks the edges and adds a point where one crosses the plane. From z = -0.95 to 1.05, t is
    // 1.0 / 2.0, the midpoint. The divisor cannot be zero, as the two ends lie on different sides.
    // A quad with one corner behind the plane comes back with five points.
    std::vector<Point3> out;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        const auto a_in = a.z >= near_plane, b_in = b.z >= near_plane;
        if (a_in)
            out.push_back (a);
        if (a_in != b_in)
        {
            const auto t = (near_plane - a.z) / (b.z - a.z);
            out.push_back (a + (b - a) * t);
        }
    }
    return out;
}

struct Tile
{
    std::vector<Point3> camera_corners;
    juce::Colour colour;
    double depth;
};

juce::Colour
lit (const Quad& q, const Point3& at, const Point3& normal, const Point3& eye, const std::vector<Lamp>& lamps)
{
    // Face the normal towards the viewer.
    auto n = normal;
    // Makes faces two-sided, so callers need not care about the winding of the corners.
    if (dot (n, eye - at) < 0.0)
        n = n * -1.0;
    double r = 0.09 + q.glow, g = 0.08 + q.glow, b = 0.085 + q.glow; // ambient
    for (const auto& lamp : lamps)
    {
        const auto to_lamp = lamp.position - at;
        const auto d2 = dot (to_lamp, to_lamp);
        const auto l = normalised (to_lamp);
        // Light falls to half at 2 m and to a fifth at 4 m. Faces turned away from the lamp get
        // none, and nothing tests whether something stands in between.
        auto diffuse = std::max (0.0, dot (n, l)) * lamp.strength / (1.0 + d2 / 4.0);
        if (q.shine > 0.0)
        {
            // Blinn-Phong highlight: strongest where the normal lies halfway between lamp and eye.
            // The high exponent keeps it small, and distance does not weaken it.
            const auto h = normalised (l + normalised (eye - at));
            diffuse += q.shine * std::pow (std::max (0.0, dot (n, h)), 40.0) * lamp.strength;
        }
        r += diffuse * lamp.colour.getFloatRed();
        g += diffuse * lamp.colour.getFloatGreen();
        b += diffuse * lamp.colour.getFloatBlue();
    }
    // Clamping comes before the narrowing cast. A base of 0.5 under a light of 2.4 gives 306,
    // which would otherwise wrap to a dark 50.
    const auto channel = [] (float base, double light)
    { return (juce::uint8)std::clamp ((int)std::lround (255.0 * base * light), 0, 255); };
    return juce::Colour (channel (q.colour.getFloatRed(), r),
                         channel (q.colour.getFloatGreen(), g),
                         channel (q.colour.getFloatBlue(), b));
}

juce::Path to_path (const View& view, const std::vector<Point3>& polygon, float grow)
{
    juce::Path p;
    juce::Point<float> centre;
    std::vector<juce::Point<float>> points;
    for (const auto& c : polygon)
        points.push_back (view.to_screen (c));
    // The average of the projected points serves as the centre from which each corner is pushed
    // outwards by `grow` pixels.
    for (const auto& pt : points)
        centre += pt / (float)points.size();
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        auto pt = points[i];
        const auto away = pt - centre;
        const auto length = away.getDistanceFromOrigin();
        if (length > 0.0f)
            pt += away / length * grow;
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    p.closeSubPath();
    return p;
}
} // namespace

void Scene::add_box (const Point3& lo, const Point3& hi, juce::Colour colour, bool with_bottom)
{
    // Corners 0 to 3 go round the lower face and 4 to 7 sit directly above them, so each side
    // joins two neighbours with the two above.
    const Point3 c[8] = {{lo.x, lo.y, lo.z},
                         {hi.x, lo.y, lo.z},
                         {hi.x, hi.y, lo.z},
                         {lo.x, hi.y, lo.z},
                         {lo.x, lo.y, hi.z},
                         {hi.x, lo.y, hi.z},
                         {hi.x, hi.y, hi.z},
                         {lo.x, hi.y, hi.z}};
    add ({{c[4], c[5], c[6], c[7]}, colour, 0.0, 4});
    add ({{c[0], c[1], c[5], c[4]}, colour, 0.0, 4});
    add ({{c[1], c[2], c[6], c[5]}, colour, 0.0, 4});
    add ({{c[2], c[3], c[7], c[6]}, colour, 0.0, 4});
    add ({{c[3], c[0], c[4], c[7]}, colour, 0.0, 4});
    if (with_bottom)
        add ({{c[0], c[1], c[2], c[3]}, colour, 0.0, 4});
}

void Scene::render (juce::Graphics& g, const Camera& camera, int width, int height) const
{
    View view;
    view.eye = camera.position;
    view.forward = normalised (camera.target - camera.position);
    // Crossing with the vertical keeps the horizon level, but gives a zero vector if the camera
    // looks straight up or down.
    view.right = normalised (cross (view.forward, {0.0, 0.0, 1.0}));
    view.up = cross (view.right, view.forward);
    view.cx = width / 2.0;
    view.cy = height / 2.0;
    // Dividing by 360 halves the angle as it converts to radians. At 90 degrees the tangent is 1,
    // so the focal length is half the width; the vertical angle follows from the height.
    view.focal = (width / 2.0) / std::tan (camera.horizontal_fov_degrees * std::numbers::pi / 360.0);

    // Whole faces first (so tile seams show the face, not the background), then their tiles.
    struct Face
    {
        std::vector<Tile> tiles;
        Tile whole;
        int layer;
    };
    std::vector<Face> faces;
    for (const auto& q : quads)
    {
        const auto normal = normalised (cross (q.corners[1] - q.corners[0], q.corners[3] - q.corners[0]));
        Face face;
        face.layer = q.layer;
        double depth_sum = 0.0;
        int depth_count = 0;
        // Blends the four corners: u runs from corner 0 to 1, v from that edge towards the
        // opposite one.
        const auto corner = [&q] (double u, double v)
        {
            const auto top = q.corners[0] + (q.corners[1] - q.corners[0]) * u;
            const auto bottom = q.corners[3] + (q.corners[2] - q.corners[3]) * u;
            return top + (bottom - top) * v;
        };
        for (int i = 0; i < q.tiles; ++i)
            for (int j = 0; j < q.tiles; ++j)
            {
                const auto u0 = (double)i / q.tiles, u1 = (double)(i + 1) / q.tiles;
                const auto v0 = (double)j / q.tiles, v1 = (double)(j + 1) / q.tiles;
                std::vector<Point3> cam;
                for (const auto& p : {corner (u0, v0), corner (u1, v0), corner (u1, v1), corner (u0, v1)})
                    cam.push_back (view.to_camera (p));
                cam = clip_near (cam);
                if (cam.size() < 3)
                    continue;
                // Colour is taken at the unclipped tile's centre, so cutting a tile at the near
                // plane does not change its shade.
                const auto centre = corner ((u0 + u1) / 2.0, (v0 + v1) / 2.0);
                const auto depth = std::sqrt (dot (centre - view.eye, centre - view.eye));
                face.tiles.push_back ({cam, lit (q, centre, normal, view.eye, lamps), depth});
                depth_sum += depth;
                ++depth_count;
            }
        // With each tile behind the near plane the face is dropped, which also avoids a division
        // by zero in the mean depth.
        if (depth_count == 0)
            continue;
        std::vector<Point3> cam;
        for (const auto& p : q.corners)
            cam.push_back (view.to_camera (p));
        // The distance is averaged over the tiles left after clipping, so parts of a long wall
        // behind the camera do not count.
        face.whole = {clip_near (cam), lit (q, corner (0.5, 0.5), normal, view.eye, lamps), depth_sum / depth_count};
        faces.push_back (std::move (face));
    }
    // Layers outrank distance, which keeps a rug above the floor it lies on. Equal faces keep the
    // order in which they were added.
    std::stable_sort (faces.begin(),
                      faces.end(),
                      [] (const Face& a, const Face& b)
                      { return a.layer != b.layer ? a.layer < b.layer : a.whole.depth > b.whole.depth; });
    for (const auto& face : faces)
    {
        if (face.whole.camera_corners.size() >= 3)
        {
            g.setColour (face.whole.colour);
            g.fillPath (to_path (view, face.whole.camera_corners, 0.0f));
        }
        for (const auto& tile : face.tiles)
        {
            g.setColour (tile.colour);
            // Growing tiles by a third of a pixel makes neighbours overlap and hides the thin
            // seams that antialiased edges leave.
            g.fillPath (to_path (view, tile.camera_corners, 0.35f));
        }
    }
}
} // namespace loftmere::rooms
