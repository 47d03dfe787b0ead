// loftmere-make-room-pictures OUTPUT_DIR: draws the three floor plans and the three room photos,
// each also natively at twice its size as NAME@2x.png.
// The window shows Room3_image with room 1, Room1_image with room 2 and Room2_image with
// room 3, so each room's photo is written under that name.

#include "PlanDrawing.h"
#include "RoomPhoto.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool write_png (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// The photo resource the window shows for room r.
int photo_resource_of_room (int r) { return r == 1 ? 3 : r - 1; }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: loftmere-make-room-pictures OUTPUT_DIR\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!folder.createDirectory())
        return 1;

    for (const auto& r : loftmere::rooms::rooms())
        for (const auto scale : {1, 2})
        {
            const auto suffix = scale == 1 ? juce::String (".png") : juce::String ("@2x.png");
            const auto plan = folder.getChildFile ("Room" + juce::String (r.number) + "_plan" + suffix);
            const auto photo =
                folder.getChildFile ("Room" + juce::String (photo_resource_of_room (r.number)) + "_image" + suffix);
            if (!write_png (loftmere::rooms::draw_plan (r, scale), plan) ||
                !write_png (loftmere::rooms::render_photo (r, scale), photo))
            {
                std::cerr << "cannot write the pictures of room " << r.number << "\n";
                return 1;
            }
        }
    return 0;
}
