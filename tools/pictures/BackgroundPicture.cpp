// The window background: a dark brushed body, the header with the name, maker and preset
// field, the three display screens with their headings, and the knob scales and captions.

#include "ArtPalette.h"
#include "ParameterIds.h"
#include "Pictures.h"
#include "PixelNoise.h"
#include "WindowLayout.h"

#include <cmath>

namespace
{
using juce::Colour;
using juce::Rectangle;

// These are window units, before scaling: at scale 2 the header's 64 units become 128 pixels. The
// three screens share one top and bottom, so each is 255 - 101 = 154 units high.
constexpr int header_bottom = 64;
constexpr float screen_top = 101.0f;
constexpr float screen_bottom = 255.0f;
constexpr float heading_centre_y = 87.0f;
constexpr float strip_centre_y = 273.0f;

// The screens run from 75 to 377, 388 to 712 and 726 to 1025 across. The knob plate and the
// maker's name take their outer edges from these rectangles, but the knobs themselves are placed
// by WindowLayout and do not follow.
const Rectangle<float> spectrum_screen{75.0f, screen_top, 302.0f, screen_bottom - screen_top};
const Rectangle<float> plan_screen{388.0f, screen_top, 324.0f, screen_bottom - screen_top};
const Rectangle<float> photo_screen{726.0f, screen_top, 299.0f, screen_bottom - screen_top};

// Covers the whole image, so it has to run before any other painting. The inner block ends the
// Graphics context before brush is handed the same image, so the two never work on it at once.
void paint_body (juce::Image& image, int scale)
{
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float)scale));
        g.setGradientFill (juce::ColourGradient (
            ArtPalette::body_top, 0.0f, 0.0f, ArtPalette::body_bottom, 0.0f, (float)WindowLayout::height, false));
        g.fillAll();

        // A soft pool of light in the middle of the knob row, falling off to the sides.
        juce::ColourGradient pool (juce::Colours::white.withAlpha (0.035f),
                                   550.0f,
                                   340.0f,
                                   juce::Colours::transparentWhite,
                                   1000.0f,
                                   340.0f,
                                   true);
        // The gradient is radial, centred on (550, 340) with a radius of 1000 - 550 = 450 units.
        // Past that it stays transparent, so filling the whole window leaves the body gradient
        // there as it was.
        g.setGradientFill (pool);
        g.fillAll();
    }

    // The transform above belonged to the context that has just ended, so this number is scaled by
    // hand: 23 at scale 1, 46 at scale 2.
    brush (image, 23 * scale);
}

// An engraved line: a dark line with a light one just below it.
void paint_groove_horizontal (juce::Graphics& g, float x1, float x2, float y)
{
    // The groove takes up two units, y and y + 1. The header's groove at 64 therefore starts
    // exactly where the header's shading stops.
    g.setColour (ArtPalette::bevel_dark.withAlpha (0.9f));
    g.fillRect (x1, y, x2 - x1, 1.0f);
    g.setColour (ArtPalette::bevel_light.withAlpha (0.55f));
    g.fillRect (x1, y + 1.0f, x2 - x1, 1.0f);
}

void paint_groove_vertical (juce::Graphics& g, float x, float y1, float y2)
{
    // The dark line fades in over its first 14 units and then keeps full strength down to y2. The
    // light line beside it is 10 units shorter at either end, so the span must be longer than 20.
    // From 310 to 420, dark is full at 324 and light runs from 320 to 410.
    juce::ColourGradient dark (
        ArtPalette::bevel_dark.withAlpha (0.0f), x, y1, ArtPalette::bevel_dark, x, y1 + 14.0f, false);
    g.setGradientFill (dark);
    g.fillRect (x, y1, 1.0f, y2 - y1);
    g.setColour (ArtPalette::bevel_light.withAlpha (0.45f));
    g.fillRect (x + 1.0f, y1 + 10.0f, 1.0f, y2 - y1 - 20.0f);
}

// A screen set into the panel: a dark rim, a light lip below it and a shadow inside the top.
void paint_recess (juce::Graphics& g, Rectangle<float> area, float corner, Colour fill)
{
    // The layers go from back to front, and each hides most of the one before. For a screen ending
    // at 255 the rim reaches 256 and the lip 257, so one unit of light is left showing below. The
    // corner radius grows by the same unit as the outline, which keeps the curves parallel.
    g.setColour (ArtPalette::bevel_light.withAlpha (0.7f));
    g.fillRoundedRectangle (area.expanded (1.0f).translated (0.0f, 1.0f), corner + 1.0f);
    g.setColour (ArtPalette::bevel_dark);
    g.fillRoundedRectangle (area.expanded (1.0f), corner + 1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);

    // The shadow reaches full transparency 7 units down and stays clear below, so the full rounded
    // shape can be filled again. That keeps the shadow inside the corners.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f),
                                             0.0f,
                                             area.getY(),
                                             juce::Colours::transparentBlack,
                                             0.0f,
                                             area.getY() + 7.0f,
                                             false));
    g.fillRoundedRectangle (area, corner);
}

// Places one line of text by an anchor: x is its left edge, centre or right edge depending on the
// justification, and centre_y is the middle of its height. Any horizontal flag other than centred
// or right is treated as left.
void draw_text_at (juce::Graphics& g,
                   const juce::Font& font,
                   const juce::String& text,
                   float x,
                   float centre_y,
                   juce::Justification justification)
{
    // The box is measured from the text, with 2 spare units so that rounding does not cut off the
    // last letter. The text is justified inside it the same way as the box is around x, so the
    // spare room does not shift the anchored edge.
    const auto width = font.getStringWidthFloat (text) + 2.0f;
    auto left = x;
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = x - width / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        left = x - width;
    g.setFont (font);
    g.drawText (text,
                Rectangle<float> (left, centre_y - font.getHeight() / 2.0f, width, font.getHeight()),
                justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred,
                false);
}

void paint_header (juce::Graphics& g, const Typefaces& type)
{
    // Both ends of this gradient are partly transparent, so the brushed body still shows through
    // the header.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f),
                                             0.0f,
                                             0.0f,
                                             juce::Colours::black.withAlpha (0.15f),
                                             0.0f,
                                             (float)header_bottom,
                                             false));
    g.fillRect (0, 0, WindowLayout::width, header_bottom);
    paint_groove_horizontal (g, 0.0f, (float)WindowLayout::width, (float)header_bottom);

    // The name, in red with a faint glow.
    juce::GlyphArrangement name;
    // The name is laid out on a baseline at y = 42 and turned into an outline. The glow, the
    // gradient and the subtitle all need its real shape or bounds, not just a font measurement.
    name.addLineOfText (font_of (type.logo, 38.0f, 0.16f), "LOFTMERE", 73.0f, 42.0f);
    juce::Path name_path;
    name.createPath (name_path);
    // The glow goes down before the letters are filled, so it stays behind them. With no offset it
    // spreads evenly on all sides.
    juce::DropShadow (ArtPalette::accent.withAlpha (0.45f), 14, {}).drawForPath (g, name_path);
    const auto name_box = name_path.getBounds();
    g.setGradientFill (juce::ColourGradient (ArtPalette::accent_bright,
                                             0.0f,
                                             name_box.getY(),
                                             ArtPalette::accent.darker (0.15f),
                                             0.0f,
                                             name_box.getBottom(),
                                             false));
    g.fillPath (name_path);

    // The subtitle, spaced out to the name's width.
    const juce::String subtitle ("CONVOLUTION REVERB");
    const auto plain_width = font_of (type.small, 10.0f).getStringWidthFloat (subtitle);
    // Shares the missing width among the gaps between letters: 18 characters have 17 gaps. The
    // tracking is a fraction of the font height, so 10 here must match the height given to
    // font_of. With a name 187 wide and plain text 100 wide, (187 - 2 - 100) / 170 = 0.5, or 5
    // units a gap. The 2 units leave a margin of 1 at either end.
    const auto tracking = (name_box.getWidth() - 2.0f - plain_width) / (10.0f * (float)(subtitle.length() - 1));
    g.setColour (ArtPalette::legend_text);
    draw_text_at (g,
                  font_of (type.small, 10.0f, tracking),
                  subtitle,
                  name_box.getX() + 1.0f,
                  name_box.getBottom() + 9.0f,
                  juce::Justification::left);

    // The maker, to the right.
    const auto maker_font = font_of (type.signature, 19.0f, 0.02f);
    // Set from right to left: the last word ends at the photo screen's edge, and its measured
    // width places the word before it, 6 units clear. Two calls are needed because the words
    // differ in colour.
    const auto right = photo_screen.getRight();
    const auto audio_width = maker_font.getStringWidthFloat ("Audio");
    g.setColour (ArtPalette::accent);
    draw_text_at (g, maker_font, "Audio", right, 41.0f, juce::Justification::right);
    g.setColour (ArtPalette::maker_text);
    draw_text_at (g, maker_font, "Quenby", right - audio_width - 6.0f, 41.0f, juce::Justification::right);

    // The preset field: a dark slot for Delete, Save and the preset box.
    const auto slot = WindowLayout::delete_button.getUnion (WindowLayout::preset_box).toFloat().expanded (3.0f, 4.0f);
    // The recess fills the whole slot, so the preset box has to be filled after it or it would be
    // covered.
    paint_recess (g, slot, 3.0f, juce::Colours::black);
    g.setColour (ArtPalette::field);
    g.fillRect (WindowLayout::preset_box);
    g.setColour (ArtPalette::legend_text);
    draw_text_at (g,
                  font_of (type.label, 11.0f, 0.25f),
                  "PRESET",
                  slot.getX() - 10.0f,
                  slot.getCentreY(),
                  juce::Justification::right);
}

// Draws a screen's title and a thin line from it towards the screen's right edge. The line stops
// right_reserve units short, which leaves room for anything the caller puts there.
void paint_heading (
    juce::Graphics& g, const Typefaces& type, Rectangle<float> screen, const juce::String& text, float right_reserve)
{
    const auto font = font_of (type.label, 13.0f, 0.22f);
    g.setColour (ArtPalette::accent);
    draw_text_at (g, font, text, screen.getX() + 1.0f, heading_centre_y, juce::Justification::left);
    const auto line_start = screen.getX() + font.getStringWidthFloat (text) + 10.0f;
    const auto line_end = screen.getRight() - right_reserve;
    // A long title or a large reserve can leave no room, and the line is then left out instead of
    // getting a negative width.
    if (line_end > line_start)
    {
        g.setColour (ArtPalette::hairline);
        g.fillRect (line_start, heading_centre_y, line_end - line_start, 1.0f);
    }
}

void paint_spectrum_panel (juce::Graphics& g, const Typefaces& type)
{
    paint_recess (g, spectrum_screen, 3.0f, ArtPalette::screen);

    const auto display = WindowLayout::spectrum_display.toFloat();

    // Level lines every 12 dB; -48 dB a little stronger.
    for (int level = -12; level > -96; level -= 12)
    {
        // Taking off half a unit centres the one-unit line on the level, and rounding puts it on
        // whole units so it stays sharp at whole-number scales. A level at 150.2 gives 149.7,
        // rounded to 150, so the line covers 150 to 151.
        const auto y = std::round (WindowLayout::spectrum_y ((float)level) - 0.5f);
        g.setColour (level == -48 ? ArtPalette::grid_major : ArtPalette::grid);
        g.fillRect (display.getX(), y, display.getWidth(), 1.0f);
    }

    // Frequency lines: 20, 50, 100, 200 ... 10 kHz; the decades stronger.
    const float frequencies[] = {20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,  600,
                                 700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    for (const auto f : frequencies)
    {
        const auto x = std::round (WindowLayout::spectrum_x (f) - 0.5f);
        // Exact comparison is sound here, because f comes straight from the table and these whole
        // numbers have exact float values.
        const auto decade = f == 100.0f || f == 1000.0f || f == 10000.0f;
        g.setColour (decade ? ArtPalette::grid_major : ArtPalette::grid);
        g.fillRect (x, display.getY(), 1.0f, display.getHeight());
    }

    // Level labels inside the right edge, where the spectrum rarely reaches.
    const auto level_font = font_of (type.small, 10.0f, 0.05f);
    g.setColour (ArtPalette::legend_text.withAlpha (0.7f));
    // Labels -24, -48 and -72, every second level line. Each is centred 6 units above its line, so
    // text of height 10 ends just above the line instead of being crossed by it.
    for (int level = -24; level > -96; level -= 24)
        draw_text_at (g,
                      level_font,
                      juce::String (level),
                      display.getRight() - 3.0f,
                      WindowLayout::spectrum_y ((float)level) - 6.0f,
                      juce::Justification::right);
    draw_text_at (g, level_font, "dB", display.getRight() - 3.0f, display.getY() + 7.0f, juce::Justification::right);

    // Frequency labels under the screen.
    const auto label_font = font_of (type.small, 11.0f, 0.02f);
    g.setColour (ArtPalette::legend_text);
    const std::pair<float, const char*> labels[] = {{20.0f, "20"},
                                                    {50.0f, "50"},
                                                    {100.0f, "100"},
                                                    {200.0f, "200"},
                                                    {500.0f, "500"},
                                                    {1000.0f, "1k"},
                                                    {2000.0f, "2k"},
                                                    {5000.0f, "5k"},
                                                    {10000.0f, "10k"},
                                                    {20000.0f, "20k"}};
    for (const auto& [f, text] : labels)
    {
        const auto x = WindowLayout::spectrum_x (f);
        // The last label ends at the display's right edge instead of being centred on its
        // frequency, where half of it could stick out past the screen.
        const auto last = f == 20000.0f;
        draw_text_at (g,
                      label_font,
                      text,
                      last ? display.getRight() + 1.0f : x,
                      strip_centre_y,
                      last ? juce::Justification::right : juce::Justification::horizontallyCentred);
    }

    // Heading with the legend of the two curves.
    const auto legend_font = font_of (type.label, 10.0f, 0.18f);
    // The legend is built from right to left out of measured widths. If OUT is 27 wide and IN 16,
    // then out_x = 377 - 27 = 350 and in_x = 350 - 22 - 16 = 312. The colour squares start 12
    // units before each word, at 338 and 300.
    const auto out_width = legend_font.getStringWidthFloat ("OUT");
    const auto in_width = legend_font.getStringWidthFloat ("IN");
    const auto right = spectrum_screen.getRight();
    const auto out_x = right - out_width;
    const auto in_x = out_x - 22.0f - in_width;
    g.setColour (ArtPalette::legend_text);
    draw_text_at (g, legend_font, "OUT", right + 1.0f, heading_centre_y, juce::Justification::right);
    draw_text_at (g, legend_font, "IN", out_x - 21.0f, heading_centre_y, juce::Justification::right);
    g.setColour (ArtPalette::accent.withAlpha (0.85f));
    g.fillRoundedRectangle (out_x - 12.0f, heading_centre_y - 3.5f, 8.0f, 8.0f, 1.5f);
    g.setColour (juce::Colours::grey.withAlpha (0.85f));
    g.fillRoundedRectangle (in_x - 12.0f, heading_centre_y - 3.5f, 8.0f, 8.0f, 1.5f);
    // The reserve is measured back from the screen's edge so that the heading line ends at in_x -
    // 20, which is 8 units before the IN square.
    paint_heading (g, type, spectrum_screen, "SPECTRUM", right - (in_x - 20.0f));
}

void paint_plan_panel (juce::Graphics& g, const Typefaces& type)
{
    paint_recess (g, plan_screen, 3.0f, ArtPalette::screen);

    // A faint dot grid, like drafting paper, under the floor plan.
    const auto plan = WindowLayout::plan_area;
    // Dots sit every 8 units, starting 2 across and 3 down. The positions are whole numbers, so a
    // dot is one full pixel at scale 1 and a block of 2 by 2 at scale 2.
    g.setColour (ArtPalette::grid_major);
    for (int y = plan.getY() + 3; y < plan.getBottom(); y += 8)
        for (int x = plan.getX() + 2; x < plan.getRight(); x += 8)
            g.fillRect (x, y, 1, 1);

    // Sockets for the three room buttons, joined by a thin rail.
    const auto rail_y = (float)WindowLayout::room_button_y + 6.0f;
    g.setColour (ArtPalette::hairline);
    // The width is the distance between the first and last button, so the rail starts and ends 20
    // units into them. This relies on room_button_x running from left to right. The sockets are
    // painted afterwards and cover the rail where they overlap it.
    g.fillRect ((float)WindowLayout::room_button_x.front() + 20.0f,
                rail_y,
                (float)(WindowLayout::room_button_x.back() - WindowLayout::room_button_x.front()),
                1.0f);
    for (const auto x : WindowLayout::room_button_x)
    {
        const Rectangle<float> socket ((float)x,
                                       (float)WindowLayout::room_button_y,
                                       (float)WindowLayout::room_button_width,
                                       (float)WindowLayout::room_button_height);
        paint_recess (g, socket, 2.0f, juce::Colours::black);
    }

    paint_heading (g, type, plan_screen, "ROOM & MICROPHONE", 0.0f);
}

void paint_photo_panel (juce::Graphics& g, const Typefaces& type)
{
    paint_recess (g, photo_screen, 3.0f, juce::Colours::black);
    g.setColour (ArtPalette::legend_text);
    // The separator is written as UTF-8 bytes, so the text has to go through fromUTF8. The spaces
    // after it also end the hex escape, which would otherwise swallow the digits that follow. The
    // counts are fixed text and do not follow the layout data.
    draw_text_at (g,
                  font_of (type.small, 11.0f, 0.22f),
                  juce::String::fromUTF8 ("3 ROOMS  \xc2\xb7  23 MICROPHONE POSITIONS"),
                  photo_screen.getCentreX(),
                  strip_centre_y,
                  juce::Justification::horizontallyCentred);
    paint_heading (g, type, photo_screen, "ROOM VIEW", 0.0f);
}

// Paints what stays still around one knob. The index goes unchecked into the label and caption
// arrays, so it must lie from 0 to knob_count - 1.
void paint_knob_scale (juce::Graphics& g, const Typefaces& type, int knob)
{
    const auto centre = WindowLayout::knob_centre (knob);
    draw_knob_scale (g, centre);

    // The values at the ends of the range, with their units, under the end marks.
    const auto value_font = font_of (type.small, 11.0f, 0.02f);
    g.setColour (ArtPalette::legend_text.brighter (0.25f));
    const auto low = WindowLayout::on_circle (centre, 39.0f, WindowLayout::rotary_start);
    const auto high = WindowLayout::on_circle (centre, 39.0f, WindowLayout::rotary_end);
    draw_text_at (g,
                  value_font,
                  WindowLayout::knob_minimum_labels[(size_t)knob],
                  low.x + 1.0f,
                  low.y + 6.0f,
                  juce::Justification::horizontallyCentred);
    draw_text_at (g,
                  value_font,
                  WindowLayout::knob_maximum_labels[(size_t)knob],
                  high.x + 1.0f,
                  high.y + 6.0f,
                  juce::Justification::horizontallyCentred);

    // Size marks where the room keeps its recorded length.
    if (juce::String (WindowLayout::knob_captions[(size_t)knob]) == "SIZE")
    {
        // Dividing by 100 turns a percentage into a fraction of the range, so a setting of 50
        // would give 0.5. The mark is tied to the caption text: rename SIZE and it disappears
        // without an error.
        const auto angle = WindowLayout::knob_angle (ParameterIds::size_as_recorded / 100.0f);
        g.setColour (ArtPalette::accent);
        g.drawLine ({WindowLayout::on_circle (centre, 31.0f, angle), WindowLayout::on_circle (centre, 39.0f, angle)},
                    2.0f);
        // The triangle's base lies at radius 44 and its point at 39.5, so it points inwards at the
        // outer end of the line, which runs from 31 to 39.
        juce::Path tip;
        tip.addTriangle (WindowLayout::on_circle (centre, 44.0f, angle - 0.08f),
                         WindowLayout::on_circle (centre, 44.0f, angle + 0.08f),
                         WindowLayout::on_circle (centre, 39.5f, angle));
        g.fillPath (tip);
    }

    // The caption.
    g.setColour (ArtPalette::accent);
    // The caption's height is fixed rather than taken from the knob's centre, so it does not move
    // when knob_y changes, unlike the value slot below.
    draw_text_at (g,
                  font_of (type.label, 13.0f, 0.2f),
                  WindowLayout::knob_captions[(size_t)knob],
                  centre.x + 1.0f,
                  396.0f,
                  juce::Justification::horizontallyCentred);

    // The slot the window writes the value into.
    const auto slot = WindowLayout::readout_slot.translated (WindowLayout::knob_x (knob), WindowLayout::knob_y);
    paint_recess (g, slot.toFloat(), 2.0f, juce::Colours::black);
}

void paint_knob_section (juce::Graphics& g, const Typefaces& type)
{
    // The knobs sit on a plate, a shade lighter than the body, with a bevelled edge.
    const Rectangle<float> plate (
        spectrum_screen.getX(), 295.0f, photo_screen.getRight() - spectrum_screen.getX(), 137.0f);
    // The plate covers 295 to 432. The dark shape is one unit larger all round, and filling the
    // plate over it leaves a thin dark edge.
    g.setColour (ArtPalette::bevel_dark.withAlpha (0.8f));
    g.fillRoundedRectangle (plate.expanded (1.0f), 7.0f);
    g.setGradientFill (juce::ColourGradient (
        Colour (36, 36, 40), 0.0f, plate.getY(), Colour (22, 22, 25), 0.0f, plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 6.0f);
    // The highlight fades out within 10 units of the top, so the outline shows along the upper
    // edge and not at the bottom. Shrinking it by half a unit keeps the one-unit stroke inside the
    // plate.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f),
                                             0.0f,
                                             plate.getY(),
                                             juce::Colours::transparentWhite,
                                             0.0f,
                                             plate.getY() + 10.0f,
                                             false));
    g.drawRoundedRectangle (plate.reduced (0.5f), 6.0f, 1.0f);

    // The plate is opaque, so the scales have to be drawn after it.
    for (int knob = 0; knob < WindowLayout::knob_count; ++knob)
        paint_knob_scale (g, type, knob);

    // Input and Output stand apart from the six shaping knobs.
    const auto between = [] (int a, int b)
    { return std::round ((WindowLayout::knob_centre (a).x + WindowLayout::knob_centre (b).x) / 2.0f); };
    // The indices are fixed: knob 0 is parted from 1 and knob 6 from 7, so the layout needs at
    // least eight knobs in this order. Rounding the midpoint keeps the groove sharp; centres at
    // 100 and 205 give 152.5, drawn at 153.
    paint_groove_vertical (g, between (0, 1), 310.0f, 420.0f);
    paint_groove_vertical (g, between (6, 7), 310.0f, 420.0f);
}

// Darkens the window towards its edges.
void paint_vignette (juce::Graphics& g)
{
    // The gradient is radial from (550, 230) out to the top left corner, about 596 units away. The
    // stop at 0.6 keeps the first 358 units clear, and the darkness then grows to 0.3. Halfway
    // down the left edge, 550 units out, it is about 0.24.
    juce::ColourGradient vignette (
        juce::Colours::transparentBlack, 550.0f, 230.0f, juce::Colours::black.withAlpha (0.3f), 0.0f, 0.0f, true);
    vignette.addColour (0.6, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillAll();
}
} // namespace

// Returns the finished picture at scale times the window size, so scale must be at least 1. The
// image needs no alpha channel because the body covers all of it.
juce::Image draw_background (const Typefaces& typefaces, int scale)
{
    juce::Image image (juce::Image::RGB, WindowLayout::width * scale, WindowLayout::height * scale, true);
    // The body is finished before the context below is opened, so brush works on the bare metal
    // and not on the screens or lettering.
    paint_body (image, scale);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float)scale));
    paint_header (g, typefaces);
    paint_spectrum_panel (g, typefaces);
    paint_plan_panel (g, typefaces);
    paint_photo_panel (g, typefaces);
    paint_knob_section (g, typefaces);
    // Comes last so that it dims the panels and lettering near the edges along with the body.
    paint_vignette (g);
    return image;
}
