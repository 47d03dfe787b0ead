// The committed floor plans and room photos: their sizes, the plans' transparency, and that
// the plans were drawn from the current room descriptions.

#include "PlanDrawing.h"
#include "ResourceFiles.h"
#include "RoomPhoto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace loftmere::rooms;

namespace
{
// Loads the committed pictures and compares them with fixed sizes and with freshly drawn plans.
// The parameterised test covers plans and photos at normal and double size, and uses the share of
// clear pixels to tell a plan from a photo. The RoomPlan tests call draw_plan: one compares its
// result with the committed files pixel by pixel, the other probes single points on the walls and
// in the doorway.
struct Picture
{
    const char* file_name;
    int width, height;
    bool plan;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Picture's namespace.
// Without it a failure would show the struct's raw bytes.
void PrintTo (const Picture& picture, std::ostream* out) { *out << picture.file_name; }

class RoomPicture : public testing::TestWithParam<Picture>
{
};

// Counts only pixels of alpha 0; the faintest antialiased edge is not clear. An image without
// pixels would divide zero by zero, so the caller asserts isValid first.
double transparent_share (const juce::Image& image)
{
    int clear = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            clear += image.getPixelAt (x, y).getAlpha() == 0 ? 1 : 0;
    return (double)clear / (image.getWidth() * image.getHeight());
}

TEST_P (RoomPicture, HasItsSizeAndTransparency)
{
    const auto image = juce::ImageFileFormat::loadFrom (images_folder().getChildFile (GetParam().file_name));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), GetParam().width);
    EXPECT_EQ (image.getHeight(), GetParam().height);
    if (GetParam().plan)
    {
        // A plan of 292 by 147 has 42924 pixels, of which at least 34340 must be clear.
        EXPECT_GT (transparent_share (image), 0.8) << "a plan is mostly transparent";
    }
    else
    {
        EXPECT_EQ (transparent_share (image), 0.0) << "a photo is opaque";
    }
}

INSTANTIATE_TEST_SUITE_P (AllPictures,
                          RoomPicture,
                          testing::Values (Picture{"Room1_plan.png", 292, 147, true},
                                           Picture{"Room2_plan.png", 292, 147, true},
                                           Picture{"Room3_plan.png", 292, 147, true},
                                           Picture{"Room1_image.png", 291, 146, false},
                                           Picture{"Room2_image.png", 291, 146, false},
                                           Picture{"Room3_image.png", 291, 146, false},
                                           Picture{"Room1_plan@2x.png", 584, 294, true},
                                           Picture{"Room2_plan@2x.png", 584, 294, true},
                                           Picture{"Room3_plan@2x.png", 584, 294, true},
                                           Picture{"Room1_image@2x.png", 582, 292, false},
                                           Picture{"Room2_image@2x.png", 582, 292, false},
                                           Picture{"Room3_image@2x.png", 582, 292, false}),
                          [] (const testing::TestParamInfo<Picture>& param_info)
                          {
                              // GoogleTest takes only letters, digits and underscores in a test
                              // name, so the extension goes, dot included. The names must also
                              // differ between the normal and the double-size file.
                              return juce::File::createLegalFileName (param_info.param.file_name)
                                  .upToFirstOccurrenceOf (".", false, false)
                                  .replace ("@", "_at_")
                                  .toStdString();
                          });

TEST (RoomPlan, CommittedPlansMatchTheRoomDescriptions)
{
    for (const auto& r : rooms())
        for (const auto scale : {1, 2})
        {
            const auto committed = juce::ImageFileFormat::loadFrom (images_folder().getChildFile (
                "Room" + juce::String (r.number) + "_plan" + (scale == 1 ? ".png" : "@2x.png")));
            const auto drawn = draw_plan (r, scale);
            // Must hold before the pixels are compared, as the loops run over the drawn plan's
            // size only. A file that failed to load has empty bounds and stops here too.
            ASSERT_EQ (committed.getBounds(), drawn.getBounds());
            int differing = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                {
                    // PNG stores the colours unpremultiplied, so allow a rounding step.
                    const auto a = committed.getPixelAt (x, y), b = drawn.getPixelAt (x, y);
                    // Only alpha is compared: 200 against 201 passes, 200 against 202 counts as
                    // differing.
                    differing += std::abs (a.getAlpha() - b.getAlpha()) > 1 ? 1 : 0;
                }
            EXPECT_EQ (differing, 0) << "room " << r.number << " at " << scale << "x: regenerate the pictures";
        }
}

TEST (RoomPlan, OutlinesRunThroughTheWallsAndLeaveTheDoorOpen)
{
    for (const auto& r : rooms())
    {
        const auto plan = draw_plan (r);
        // Takes metres in the room to the pixel that contains the point: a plan coordinate of 12.7
        // lies in pixel 12.
        const auto alpha_at = [&] (double x_m, double y_m)
        { return plan.getPixelAt ((int)std::floor (plan_x (r, x_m)), (int)std::floor (plan_y (r, y_m))).getAlpha(); };
        const auto& w = r.walls;
        // The middle of the top wall and, below, of the left wall: any ink there will do, however
        // faint.
        EXPECT_GT (alpha_at (w.left + 0.5 * w.width(), w.top), 0) << "room " << r.number;
        EXPECT_GT (alpha_at (w.left, w.top + 0.5 * w.depth()), 0) << "room " << r.number;
        const auto door = r.booth.door_centre();
        EXPECT_EQ (alpha_at (door.x, door.y), 0) << "room " << r.number << ": the doorway is open";
    }
}
} // namespace
