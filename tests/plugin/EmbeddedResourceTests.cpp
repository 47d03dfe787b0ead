// The embedded library: the table of pictures and room responses the plug-in carries.

#include "BinaryData.h"
#include "Microphones.h"

#include <gtest/gtest.h>

// Checks the embedded table from three sides: its full order, lookups by resource name, and the
// responses the microphone table asks for. The list of resource names and the list of original
// file names share one index, while lookups go by the resource name. Microphones refer to their
// responses by name, so a missing one shows up only when it is looked up, as the last test does
// for every entry.
TEST (EmbeddedResources, ListsThe51ResourcesInTheirOrder)
{
    // Each picture followed by its double-size picture, then the responses.
    const std::vector<std::string> expected {
        "Glint_png",         "Glint2x_png",        "Room1_button_png",  "Room1_button2x_png", "Room1_image_png",
        "Room1_image2x_png", "Room1_plan_png",     "Room1_plan2x_png",  "Room2_button_png",   "Room2_button2x_png",
        "Room2_image_png",   "Room2_image2x_png",  "Room2_plan_png",    "Room2_plan2x_png",   "Room3_button_png",
        "Room3_button2x_png", "Room3_image_png",   "Room3_image2x_png", "Room3_plan_png",     "Room3_plan2x_png",
        "arrow_png",         "arrow2x_png",        "background_png",    "background2x_png",   "microphone_png",
        "microphone2x_png",  "slider_png",         "slider2x_png",
        "A__R1_2_WAV",       "A__R2_2_WAV",      "A__R3_2_WAV",       "B__R1_2_WAV",
        "B__R2_2_WAV",       "B__R3_2_WAV",       "Booth__R1_2_WAV",   "Booth__R2_2_WAV",  "Booth__R3_2_WAV",   "C__R1_2_WAV",
        "C__R2_2_WAV",       "C__R3_2_WAV",       "Centre__R1_2_WAV",  "D__R1_1_WAV",      "D__R2_1_WAV",       "D__R3_2_WAV",
        "E__R1_2_WAV",       "E__R2_2_WAV",       "F__R2_2_WAV",       "F1__R1_2_WAV",     "G__R1_1_WAV",       "Ledge_1__R2_2_WAV",
        "Ledge_2__R2_2_WAV",
    };
    // Fatal, because the loop below indexes the 51 expected names by the table's own size.
    ASSERT_EQ (BinaryData::namedResourceListSize, 51);
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_EQ (BinaryData::namedResourceList[i], expected[(size_t) i]) << i;
    // The 28 pictures take indices 0 to 27, so 28 is the first response.
    EXPECT_STREQ (BinaryData::originalFilenames[28], "A - R1.2.WAV");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "Glint.png");
    EXPECT_STREQ (BinaryData::originalFilenames[1], "Glint@2x.png");
}

TEST (EmbeddedResources, LooksResourcesUpByNameOnly)
{
    // Starts at -1 so that the value checked must have been written by the lookup.
    int size = -1;
    const auto* response = BinaryData::getNamedResource ("A__R1_2_WAV", size);
    ASSERT_NE (response, nullptr);
    EXPECT_EQ (size, 239774);
    // The data is binary, so exactly four bytes are taken and no terminating zero is relied on.
    EXPECT_EQ (std::string (response, 4), "RIFF");

    for (const auto* not_a_name : { "A - R1.2.WAV", "", "a__r1_2_wav" })
    {
        // Set again on each pass, so the 0 must come from this failed lookup and not from the one
        // before.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (not_a_name, size), nullptr) << not_a_name;
        EXPECT_EQ (size, 0) << not_a_name;
    }

    // This lookup also takes the resource name and returns the file name; given the file name
    // itself, it finds nothing.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Ledge_2__R2_2_WAV"), "Ledge 2 - R2.2.WAV");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("Ledge 2 - R2.2.WAV"), nullptr);
}

TEST (EmbeddedResources, EveryMicrophoneHasItsResponse)
{
    for (const auto& entry : Microphones::table)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (entry.resource, size);
        ASSERT_NE (data, nullptr) << entry.resource;
        // The size floor catches a response that is present but cut short.
        EXPECT_GT (size, 100000) << entry.resource;
        EXPECT_EQ (std::string (data, 4), "RIFF") << entry.resource;
    }
}
