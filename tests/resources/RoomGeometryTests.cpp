// The room descriptions agree with the microphone table and the plug-in's plan buttons: every
// microphone stands where its button sits, inside its room, in the booth or on the ledge its
// label names.

#include "RoomDescriptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace loftmere::rooms;

namespace
{
// Compares positions computed in room coordinates with the tables they should agree with. For each
// microphone, the position is mapped back onto the plan to meet its button, then tested against
// the walls, booth and ledges of its room, and so are its two capsules. For each room, the run of
// microphone indices, the sound source, the doorway and the reverberation times are checked. The
// two fixtures differ in their parameter: a microphone index from zero, or a room number from one.
class MicrophonePosition : public testing::TestWithParam<int>
{
protected:
    const Microphone& mic() const { return microphone (GetParam()); }
    const Room& its_room() const { return room (mic().room); }
};

TEST_P (MicrophonePosition, MapsBackToTheCentreOfItsButton)
{
    const auto p = microphone_position (GetParam());
    // The table holds the button's corner, and 8 and 10 lead to its centre: a button at (100, 50)
    // must get its microphone at (108, 60). The tolerance only absorbs rounding on the way there
    // and back.
    EXPECT_NEAR (plan_x (its_room(), p.x), mic().button_x + 8.0, 1e-9);
    EXPECT_NEAR (plan_y (its_room(), p.y), mic().button_y + 10.0, 1e-9);
}

TEST_P (MicrophonePosition, StandsInsideItsRoomWhereItsLabelSays)
{
    const auto& r = its_room();
    const auto p = microphone_position (GetParam());
    const auto in_booth = r.booth.plan.contains (p.x, p.y);
    // The booth is taken out of the main room, so a point inside both outlines counts as booth. A
    // point outside both fails one of the two expectations below.
    const auto in_main = r.walls.contains (p.x, p.y) && !in_booth;
    EXPECT_EQ (in_booth, is_booth (mic()));
    EXPECT_EQ (in_main, !is_booth (mic()));

    const Ledge* standing_on = nullptr;
    for (const auto& ledge : r.ledges)
        if (ledge.plan.contains (p.x, p.y))
            standing_on = &ledge;
    // The first five letters only tell that a ledge is meant; the whole label must then equal the
    // name of the ledge found under the microphone.
    if (std::strncmp (mic().label, "Ledge", 5) == 0)
    {
        ASSERT_NE (standing_on, nullptr);
        EXPECT_STREQ (standing_on->name, mic().label);
        EXPECT_DOUBLE_EQ (p.z, standing_on->height + microphone_height);
    }
    else
    {
        EXPECT_EQ (standing_on, nullptr);
        EXPECT_DOUBLE_EQ (p.z, microphone_height);
    }
    EXPECT_LT (p.z, (in_booth ? r.booth.height : r.height));
}

TEST_P (MicrophonePosition, BothCapsulesAreInTheSameSpaceAsTheMicrophone)
{
    const auto& r = its_room();
    for (int c = 0; c < 2; ++c)
    {
        const auto capsule = capsule_position (GetParam(), c);
        EXPECT_EQ (r.booth.plan.contains (capsule.x, capsule.y), is_booth (mic()));
        EXPECT_TRUE (r.walls.contains (capsule.x, capsule.y) || r.booth.plan.contains (capsule.x, capsule.y));
    }
}

INSTANTIATE_TEST_SUITE_P (AllMicrophones,
                          MicrophonePosition,
                          testing::Range (0, microphone_count),
                          [] (const testing::TestParamInfo<int>& param_info)
                          { return "index" + std::to_string (param_info.param); });

class RoomLayout : public testing::TestWithParam<int>
{
};

TEST_P (RoomLayout, HoldsItsRunOfIndicesAndOneBooth)
{
    const auto& r = room (GetParam());
    int booths = 0;
    for (int k = 0; k < microphone_count; ++k)
    {
        // Half-open: a first index of 8 and a count of 7 cover 8 to 14. Going through all
        // microphones also catches one that names this room from outside its run.
        const auto inside = k >= r.first_index && k < r.first_index + r.microphone_count;
        EXPECT_EQ (microphone (k).room == r.number, inside) << "index " << k;
        if (inside && is_booth (microphone (k)))
            ++booths;
    }
    EXPECT_EQ (booths, 1);
}

TEST_P (RoomLayout, SourceStandsInTheMainRoomAndTheDoorOpensOntoIt)
{
    const auto& r = room (GetParam());
    EXPECT_TRUE (r.walls.contains (r.source.x, r.source.y));
    EXPECT_FALSE (r.booth.plan.contains (r.source.x, r.source.y));
    EXPECT_EQ (floor_height_at (r, r.source.x, r.source.y), 0.0);

    // Just outside the doorway is the main room, just inside it the booth.
    auto door = r.booth.door_centre();
    // Moves the door's centre by d away from the booth, through the side the door is on. A
    // negative d leads into the booth. Plan y grows downwards, so outwards from the top side is
    // minus y.
    const auto step = [&] (double d)
    {
        auto p = door;
        switch (r.booth.door.side)
        {
            case Side::top:
                p.y -= d;
                break;
            case Side::bottom:
                p.y += d;
                break;
            case Side::left:
                p.x -= d;
                break;
            case Side::right:
                p.x += d;
                break;
        }
        return p;
    };
    const auto outside = step (0.05), inside = step (-0.05);
    EXPECT_TRUE (r.walls.contains (outside.x, outside.y) && !r.booth.plan.contains (outside.x, outside.y));
    EXPECT_TRUE (r.booth.plan.contains (inside.x, inside.y));
}

TEST_P (RoomLayout, ReverberationFitsTheShortestResponse)
{
    // The slowest band must fall by 60 dB from the mixing time before the room's shortest
    // file ends.
    const auto& r = room (GetParam());
    const auto t60 = main_reverberation_time (r);
    // Seeded with the room's first microphone, so the room must have at least one.
    int shortest = microphone (r.first_index).frames;
    for (int k = r.first_index; k < r.first_index + r.microphone_count; ++k)
        shortest = std::min (shortest, microphone (k).frames);
    for (auto t : t60)
    {
        EXPECT_GT (t, 0.2);
        // With a mixing time of 0.05 s and a band that takes 1.5 s, the shortest file must last
        // longer than 1.55 s.
        EXPECT_LT (r.mixing_time + t, shortest / sample_rate);
    }
    const auto booth = booth_reverberation_time (r);
    for (std::size_t b = 0; b < band_count; ++b)
        EXPECT_LT (booth[b], t60[b]) << "the booth is deader than its room";
}

INSTANTIATE_TEST_SUITE_P (AllRooms,
                          RoomLayout,
                          testing::Values (1, 2, 3),
                          [] (const testing::TestParamInfo<int>& param_info)
                          { return "room" + std::to_string (param_info.param); });
} // namespace
