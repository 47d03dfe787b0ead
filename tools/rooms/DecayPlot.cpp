/*
 * Draws the measured decay of each readable response as PNG pictures, one per room.
 * write_decay_plots gathers a room's responses, lays them out in a grid under a colour legend and
 * calls draw_panel for each. A panel maps time and level to pixels, then draws the grid, the
 * labels, the file's end and, for each band, the measured curve with its design decay dashed.
 */
#include "DecayPlot.h"

#include "RoomDescriptions.h"

#include <juce_graphics/juce_graphics.h>

namespace loftmere::rooms
{
namespace
{
constexpr int panel_width = 400;
constexpr int panel_height = 260;
constexpr double plot_seconds = 1.4;
// Serves both as the bottom of the plot and as the limit to which curve levels are clipped, so the
// two stay in step.
constexpr double floor_db = -80.0;

// One colour per band, in the order of band_centres. The legend and the panels index it by the
// same band number.
const std::array<juce::Colour, band_count> band_colours{juce::Colour (0xff4e79a7),
                                                        juce::Colour (0xfff28e2b),
                                                        juce::Colour (0xffe15759),
                                                        juce::Colour (0xff76b7b2),
                                                        juce::Colour (0xff59a14f),
                                                        juce::Colour (0xffedc948),
                                                        juce::Colour (0xffb07aa1)};

void draw_panel (juce::Graphics& g, juce::Rectangle<float> area, const ResponseReport& r)
{
    const auto plot = area.reduced (36.0f, 24.0f).withTrimmedBottom (4.0f);
    const auto x_of = [&] (double t) { return plot.getX() + (float)(t / plot_seconds) * plot.getWidth(); };
    // Both level and floor_db are negative or zero, so the quotient runs from 0 at the top to 1 at
    // the bottom: -40 dB lands halfway down.
    const auto y_of = [&] (double level) { return plot.getY() + (float)(level / floor_db) * plot.getHeight(); };

    g.setColour (juce::Colour (0xff303030));
    for (double level = 0.0; level >= floor_db; level -= 20.0)
        g.drawHorizontalLine ((int)y_of (level), plot.getX(), plot.getRight());
    // Adding 0.2 repeatedly gathers rounding error, and the small allowance keeps the last line at
    // 1.4 s from being lost to it.
    for (double t = 0.0; t <= plot_seconds + 1e-9; t += 0.2)
        g.drawVerticalLine ((int)x_of (t), plot.getY(), plot.getBottom());

    g.setColour (juce::Colours::lightgrey);
    g.setFont (12.0f);
    for (double level = 0.0; level >= floor_db; level -= 20.0)
        g.drawText (juce::String ((int)level),
                    juce::Rectangle<float> (area.getX(), y_of (level) - 7.0f, 32.0f, 14.0f),
                    juce::Justification::centredRight);
    for (double t = 0.0; t <= plot_seconds + 1e-9; t += 0.2)
        g.drawText (juce::String (t, 1) + " s",
                    juce::Rectangle<float> (x_of (t) - 20.0f, plot.getBottom() + 2.0f, 40.0f, 14.0f),
                    juce::Justification::centred);

    const auto& mic = microphone (r.index);
    g.setFont (14.0f);
    g.drawText (juce::String (r.index) + "  " + mic.file_name + (r.failures.isEmpty() ? "" : "  (FAILED)"),
                area.withHeight (20.0f).withTrimmedLeft (36.0f),
                juce::Justification::centredLeft);

    // The file's end.
    g.setColour (juce::Colour (0xff808080));
    g.drawVerticalLine ((int)x_of (r.frames / sample_rate), plot.getY(), plot.getBottom());

    for (std::size_t b = 0; b < band_count; ++b)
    {
        juce::Path curve;
        const auto& points = r.decay_curves[b];
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            // Levels below the floor are drawn along it, which keeps the curve from running out of
            // the bottom of the panel. Points are taken as one millisecond apart.
            const auto level = std::max ((double)points[i], floor_db);
            const auto p = juce::Point<float> (x_of ((double)i * 0.001), y_of (level));
            if (i == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }
        g.setColour (band_colours[b]);
        g.strokePath (curve, juce::PathStrokeType (1.3f));

        // The design decay through the curve's -5 dB point, dashed.
        const auto start = (double)(std::find_if (points.begin(), points.end(), [] (float v) { return v <= -5.0f; }) -
                                    points.begin()) *
                           0.001;
        const auto end = start + r.design[b] * (floor_db + 5.0) / -60.0;
        const float dashes[] = {3.0f, 3.0f};
        juce::Path line, dashed;
        line.startNewSubPath (x_of (start), y_of (-5.0));
        line.lineTo (x_of (end), y_of (floor_db));
        // The dashed stroke comes back as outlines, which is why it is filled below instead of
        // stroked. The 2 is the number of entries in `dashes`: 3 on, 3 off.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (band_colours[b].withAlpha (0.6f));
        g.fillPath (dashed);
    }
}
} // namespace

bool write_decay_plots (const SetReport& report, const juce::File& folder)
{
    if (!folder.createDirectory())
        return false;
    for (const auto& room_description : rooms())
    {
        // Holds pointers into the report, which stays unchanged while the pictures are drawn.
        // Unreadable responses get no panel.
        std::vector<const ResponseReport*> panels;
        for (const auto& r : report.responses)
            if (r.readable && microphone (r.index).room == room_description.number)
                panels.push_back (&r);

        const int columns = 3;
        // Rounds up, so a partly filled last row still gets its space: 5 panels make (5 + 2) / 3 =
        // 2 rows.
        const int rows = ((int)panels.size() + columns - 1) / columns;
        // The extra 30 pixels are the legend strip at the top, and the panels below are shifted
        // down by the same 30. Change both together.
        juce::Image image (juce::Image::RGB, columns * panel_width, rows * panel_height + 30, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff141414));
        g.setFont (14.0f);
        float x = 10.0f;
        for (std::size_t b = 0; b < band_count; ++b)
        {
            g.setColour (band_colours[b]);
            g.drawText (juce::String ((int)band_centres[b]) + " Hz",
                        juce::Rectangle<float> (x, 6.0f, 80.0f, 18.0f),
                        juce::Justification::centredLeft);
            x += 80.0f;
        }
        g.setColour (juce::Colours::lightgrey);
        g.drawText ("Room " + juce::String (room_description.number) +
                        ": Schroeder decay per octave band, dashed: design",
                    juce::Rectangle<float> (x + 10.0f, 6.0f, 600.0f, 18.0f),
                    juce::Justification::centredLeft);

        for (std::size_t i = 0; i < panels.size(); ++i)
        {
            const auto column = (int)i % columns, row = (int)i / columns;
            draw_panel (g,
                        juce::Rectangle<float> ((float)(column * panel_width),
                                                (float)(30 + row * panel_height),
                                                (float)panel_width,
                                                (float)panel_height),
                        *panels[i]);
        }

        const auto file = folder.getChildFile ("Room" + juce::String (room_description.number) + "_decay.png");
        // A JUCE file output stream opens an existing file at its end, so without this delete a
        // second run would append its picture to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // The first picture that cannot be written ends the run, and those of earlier rooms stay
        // on disk.
        if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
            return false;
    }
    return true;
}
} // namespace loftmere::rooms
