// loftmere-make-pictures: draws the window's pictures, or the application icon, and writes
// them as PNG files.
//
//     loftmere-make-pictures OUTPUT_DIR [--preview FILE]
//     loftmere-make-pictures --icons THEME_DIR
//
// Each picture is written at its size in the window and, as NAME@2x.png, drawn natively at
// twice that size. The pictures come out the same, byte for byte, on every run. With --preview, a picture of
// the assembled window (with stand-ins for the plans, photos and spectra) is written as well.
// With --icons, the icon is drawn at each of its sizes into THEME_DIR/<N>x<N>/apps/loftmere.png,
// THEME_DIR being an icon theme's folder such as packaging/icons/hicolor.

#include "IconPicture.h"
#include "Pictures.h"
#include "PreviewPicture.h"
#include "Typefaces.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool write_png (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

int usage()
{
    std::cerr << "usage: loftmere-make-pictures OUTPUT_DIR [--preview FILE]\n"
                 "       loftmere-make-pictures --icons THEME_DIR\n";
    return 2;
}

int write_icons (const juce::File& theme)
{
    for (const auto size : icon_sizes)
    {
        const auto folder = theme.getChildFile (juce::String (size) + "x" + juce::String (size)).getChildFile ("apps");
        const auto file = folder.getChildFile ("loftmere.png");
        if (!folder.createDirectory() || !write_png (draw_icon (size), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto icons = argc == 3 && juce::String (argv[1]) == "--icons";
    if (argc != 2 && !icons && !(argc == 4 && juce::String (argv[2]) == "--preview"))
        return usage();

    juce::ScopedJuceInitialiser_GUI juce_initialiser;

    if (icons)
        return write_icons (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    try
    {
        const auto typefaces = Typefaces::load();

        PictureSet pictures;
        pictures.background = draw_background (typefaces);
        pictures.knob_strip = draw_knob_strip();
        for (int r = 0; r < 3; ++r)
            pictures.room_buttons[r] = draw_room_button (typefaces, r + 1);
        pictures.microphone = draw_microphone();
        pictures.arrow = draw_arrow();
        pictures.glint = draw_glint();

        // Each picture at its size in the window and, as NAME@2x.png, natively at twice it.
        for (const auto scale : {1, 2})
        {
            const auto suffix = scale == 1 ? juce::String (".png") : juce::String ("@2x.png");
            const auto at = [&] (const juce::Image& single, auto draw) { return scale == 1 ? single : draw(); };
            const std::pair<juce::Image, juce::String> outputs[] = {
                {at (pictures.background, [&] { return draw_background (typefaces, 2); }), "background"},
                {at (pictures.knob_strip, [&] { return draw_knob_strip (2); }), "slider"},
                {at (pictures.room_buttons[0], [&] { return draw_room_button (typefaces, 1, 2); }), "Room1_button"},
                {at (pictures.room_buttons[1], [&] { return draw_room_button (typefaces, 2, 2); }), "Room2_button"},
                {at (pictures.room_buttons[2], [&] { return draw_room_button (typefaces, 3, 2); }), "Room3_button"},
                {at (pictures.microphone, [&] { return draw_microphone (2); }), "microphone"},
                {at (pictures.arrow, [&] { return draw_arrow (2); }), "arrow"},
                {at (pictures.glint, [&] { return draw_glint (2); }), "Glint"},
            };
            for (const auto& [image, name] : outputs)
                if (!write_png (image, folder.getChildFile (name + suffix)))
                {
                    std::cerr << "cannot write " << folder.getChildFile (name + suffix).getFullPathName() << "\n";
                    return 1;
                }
        }

        if (argc == 4)
        {
            const auto preview = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
            if (!write_png (compose_preview (pictures), preview))
            {
                std::cerr << "cannot write " << preview.getFullPathName() << "\n";
                return 1;
            }
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
