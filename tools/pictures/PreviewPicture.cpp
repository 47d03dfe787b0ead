/*
 * Assembles a view of the whole window from the single-size pictures in a PictureSet, with simple
 * shapes and texts where the set has no picture. compose_preview paints in layers onto a copy of
 * the background, so what comes later covers what came before, and its helpers draw on the same
 * context. Pictures that hold two states are cut in two by half_of. Positions are window pixels
 * and nothing is rescaled, so pictures of twice the size would not fit.
 */
#include "PreviewPicture.h"

#include "ArtPalette.h"
#include "WindowLayout.h"

#include <cmath>

namespace
{
// The result shares the source's pixels instead of copying them, so draw from it, not into it. An
// odd height would lose its last row.
juce::Image half_of (const juce::Image& image, bool lower)
{
    const auto h = image.getHeight() / 2;
    return image.getClippedImage ({0, lower ? h : 0, image.getWidth(), h});
}

void paint_stand_in_spectrum (juce::Graphics& g, juce::Colour colour, float tilt)
{
    const auto area = WindowLayout::spectrum_display.toFloat();
    juce::Path curve;
    curve.startNewSubPath (area.getX(), area.getBottom());
    for (float f = 20.0f; f <= 20000.0f; f *= 1.05f)
    {
        // Falls by tilt per octave from -30 at 100 Hz, with a ripple of up to 6 either way: with
        // tilt 6 at 800 Hz, three octaves up, -30 - 18 + 5.9 is about -42.
        const auto level = -30.0f - tilt * std::log2 (f / 100.0f) + 6.0f * std::sin (f * 0.01f);
        curve.lineTo (WindowLayout::spectrum_x (f), WindowLayout::spectrum_y (level));
    }
    curve.lineTo (area.getRight(), area.getBottom());
    curve.closeSubPath();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (WindowLayout::spectrum_display);
    g.setColour (colour);
    g.fillPath (curve);
}

void paint_stand_in_controls (juce::Graphics& g, const juce::Image& arrow)
{
    for (const auto& [bounds, text] :
         {std::pair{WindowLayout::save_button, "Save"}, std::pair{WindowLayout::delete_button, "Delete"}})
    {
        g.setColour (juce::Colours::black);
        g.fillRect (bounds);
        g.setColour (ArtPalette::accent);
        g.setFont (12.0f);
        g.drawText (text, bounds.reduced (2, 4), juce::Justification::centred);
    }
    const auto box = WindowLayout::preset_box;
    g.setColour (ArtPalette::accent);
    g.drawText ("Default", box, juce::Justification::centred);
    g.drawImageAt (half_of (arrow, false), box.getRight() - arrow.getWidth(), box.getY());
}
} // namespace

juce::Image compose_preview (const PictureSet& pictures)
{
    // An Image is a handle to shared pixels; without the copy, the caller's own background would
    // be painted on.
    auto preview = pictures.background.createCopy();
    juce::Graphics g (preview);

    paint_stand_in_spectrum (g, juce::Colours::grey.withAlpha (0.7f), 6.0f);
    paint_stand_in_spectrum (g, ArtPalette::accent.withAlpha (0.7f), 9.0f);

    // Stand-ins for the floor plan (faint red outlines) and the photo.
    const auto plan = WindowLayout::plan_area.toFloat();
    g.setColour (ArtPalette::accent.withAlpha (0.45f));
    g.drawRect (plan.reduced (60.0f, 10.0f), 1.5f);
    g.drawRect (plan.reduced (90.0f, 30.0f), 1.0f);
    const auto photo = WindowLayout::photo_area.toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (90, 80, 70),
                                             photo.getX(),
                                             photo.getY(),
                                             juce::Colour (30, 28, 26),
                                             photo.getRight(),
                                             photo.getBottom(),
                                             false));
    g.fillRect (photo);
    g.drawImageAt (pictures.glint, 405, 104);

    const int mics[][2] = {
        {96, 15}, {137, 15}, {174, 15}, {106, 51}, {166, 51}, {137, 69}, {106, 86}, {166, 86}, {137, 114}};
    // Index 5 alone gets the bright upper half, as the chosen position.
    for (int m = 0; m < 9; ++m)
        g.drawImageAt (half_of (pictures.microphone, m != 5), 405 + mics[m][0] + 4, 104 + mics[m][1] + 5);

    for (int r = 0; r < 3; ++r)
    {
        juce::Graphics::ScopedSaveState state (g);
        const juce::Rectangle<int> button (WindowLayout::room_button_x[(size_t)r], WindowLayout::room_button_y, 37, 12);
        g.reduceClipRegion (button);
        // (12 - 25) / 2 is -6, so rows 6 to 17 of the 25-pixel half show through the 12-pixel
        // clip. The first room gets the lit lower half.
        g.drawImageAt (half_of (pictures.room_buttons[r], r == 0), button.getX(), button.getY() + (12 - 25) / 2);
    }

    paint_stand_in_controls (g, pictures.arrow);

    // The strip frame for each knob, from 0 at the minimum to 128 at the maximum; a larger
    // knob_count needs more entries here.
    const int frames[] = {0, 18, 37, 55, 64, 91, 110, 128};
    for (int k = 0; k < WindowLayout::knob_count; ++k)
    {
        juce::Graphics::ScopedSaveState state (g);
        const auto x = WindowLayout::knob_x (k);
        g.reduceClipRegion (x, WindowLayout::knob_y, WindowLayout::knob_width, WindowLayout::knob_height);
        g.drawImage (pictures.knob_strip,
                     x,
                     WindowLayout::knob_y,
                     WindowLayout::frame_width,
                     WindowLayout::frame_height,
                     0,
                     frames[k] * WindowLayout::frame_height,
                     WindowLayout::frame_width,
                     WindowLayout::frame_height);
    }
    return preview;
}
