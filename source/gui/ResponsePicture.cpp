/*
 * Draws a loaded response as waveform lanes under energy decay curves, or a short notice when
 * there is none. show() and resized() reduce the response to a sketch with one entry per pixel
 * column, and the paint functions map that sketch onto the rectangle from plot_area(), so the cost
 * of a repaint depends on the width and not on the recording's length. show() also resets the
 * played share, so show_played_share() has to follow it for the cut line to appear.
 */
#include "ResponsePicture.h"
#include "Key.h"
#include "Palette.h"

#include <cmath>

namespace
{
// Room around the plot: the lanes' names on the left, the dB labels on the right, the seconds
// below.
constexpr float margin = 4.0f;
// Measured from the component's edge with the margin included: the plot starts 30 pixels from the
// left and ends 24 from the right and 12 above the bottom.
constexpr float names_width = 30.0f;
constexpr float scale_width = 24.0f;
constexpr float time_height = 12.0f;

const juce::Colour wave_colour{96, 96, 103};
// The left side's decay in the window's red, the right side's in a paler red beside it.
const juce::Colour left_decay = Palette::accent;
const juce::Colour right_decay{255, 150, 122};

// The step sets the decimals, so all labels of one scale match: a step of 0.5 gives "1.5", a step
// of 0.02 gives "0.04".
juce::String seconds_label (double t, double step)
{
    if (t == 0.0)
        return "0";
    const auto decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    return juce::String (t, decimals);
}
} // namespace

ResponsePicture::ResponsePicture() { setOpaque (true); }

void ResponsePicture::show (std::shared_ptr<const UserResponse> shown_response)
{
    // The pointers are compared, not the samples, so showing the same object again keeps the
    // sketch and the played share.
    if (shown_response == response)
        return;
    response = std::move (shown_response);
    // The old share belonged to the previous response; no cut is drawn until a new share arrives.
    played_share = 1.0;
    make_sketch();
    setMouseCursor (response != nullptr ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ResponsePicture::show_played_share (double share)
{
    // NaN or infinity counts as 1, which means no cut.
    share = std::isfinite (share) ? juce::jlimit (0.0, 1.0, share) : 1.0;
    if (share == played_share)
        return;
    played_share = share;
    repaint();
}

juce::Rectangle<float> ResponsePicture::plot_area() const
{
    return getLocalBounds()
        .toFloat()
        .reduced (margin)
        .withTrimmedLeft (names_width - margin)
        .withTrimmedRight (scale_width - margin)
        .withTrimmedBottom (time_height - margin);
}

void ResponsePicture::make_sketch()
{
    // The fraction of a pixel is dropped, so the last column stays inside the plot. Before the
    // component has a size this is 0 and the sketch is empty; resized() then makes the real one.
    sketched_columns = juce::jmax (0, (int)plot_area().getWidth());
    sketch = response != nullptr ? response_sketch::sketch (response->recording, sketched_columns)
                                 : response_sketch::Sketch{};
}

void ResponsePicture::resized()
{
    // A change of height alone needs no new sketch, because its levels are shares and decibels
    // that are scaled while painting.
    if ((int)plot_area().getWidth() != sketched_columns)
        make_sketch();
}

void ResponsePicture::mouseUp (const juce::MouseEvent& event)
{
    // A drag, or a release outside the picture, does not count as a click. The test of on_click
    // matters because calling an empty std::function throws.
    if (response != nullptr && on_click && event.mouseWasClicked() && getLocalBounds().contains (event.getPosition()))
        on_click();
}

void ResponsePicture::paint (juce::Graphics& g)
{
    // The constructor declares the component opaque, so every pixel has to be filled here.
    g.fillAll (juce::Colours::black);
    if (response == nullptr || sketch.lanes.empty())
    {
        paint_empty (g);
        return;
    }
    const auto plot = plot_area();
    paint_scales (g, plot);
    paint_lanes (g, plot);
    paint_decays (g, plot);
    paint_cut (g, plot);
}

void ResponsePicture::paint_empty (juce::Graphics& g) const
{
    // Taking the top half off leaves the lower half in area: the title sits just above the middle
    // and the hint just below it.
    auto area = getLocalBounds().reduced (12);
    g.setColour (Palette::legend_text);
    g.setFont (key_look::label_font (12.0f));
    g.drawFittedText (
        "NO RESPONSE LOADED", area.removeFromTop (area.getHeight() / 2), juce::Justification::centredBottom, 1);
    g.setFont (key_look::label_font (11.0f, false));
    g.setColour (Palette::mark);
    g.drawFittedText (
        "Its waveform and energy decay show here.", area.withTrimmedTop (4), juce::Justification::centredTop, 2);
}

void ResponsePicture::paint_scales (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto small = key_look::label_font (9.0f, false);
    g.setFont (small);

    // Levels: a line every 10 dB, labelled every 20 dB.
    for (int db = 0; db >= (int)bottom_db; db -= 10)
    {
        // Uses the same mapping as the curves, so the lines and the decays agree. On a plot 140
        // pixels high, -20 dB lies 40 pixels down.
        const auto y = std::round (response_sketch::decay_y ((float)db, plot.getY(), plot.getHeight(), bottom_db));
        g.setColour (db % 20 == 0 ? Palette::grid_major : Palette::grid);
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        if (db % 20 == 0 && db != 0)
        {
            g.setColour (Palette::legend_text);
            g.drawText (juce::String (db),
                        juce::Rectangle<float> (plot.getRight() + 2.0f, y - 5.0f, scale_width - 4.0f, 10.0f),
                        juce::Justification::centredLeft,
                        false);
        }
    }
    g.setColour (Palette::legend_text);
    g.drawText ("dB",
                juce::Rectangle<float> (plot.getRight() + 2.0f, plot.getY() - 1.0f, scale_width - 4.0f, 10.0f),
                juce::Justification::centredLeft,
                false);

    // Seconds: a line and a label every step, the unit after the last label.
    const auto step = response_sketch::time_step (sketch.seconds, 6);
    // The small addition keeps a quotient that rounding left just under a whole number, such as
    // 5.9999999999999, from losing its last label. For 3.2 seconds the step is 1 and the labels
    // are 0, 1, 2 and 3 s.
    const auto last = (int)std::floor (sketch.seconds / step + 1.0e-9);
    for (int k = 0; k <= last; ++k)
    {
        const auto t = k * step;
        // With a length of 0 this is NaN, but then k = 0 is the sole pass, and it neither draws a
        // line nor uses x.
        const auto x = std::round (plot.getX() + (float)(t / sketch.seconds) * plot.getWidth());
        g.setColour (Palette::grid);
        if (k > 0)
            g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());
        const auto text = seconds_label (t, step) + (k == last ? " s" : "");
        const auto width = small.getStringWidthFloat (text) + 2.0f;
        // The first label starts at the plot's edge, the others are centred on their line, and
        // none runs past the plot's right end.
        const auto left =
            k == 0 ? plot.getX() - 1.0f : juce::jmin (x - width / 2.0f, plot.getRight() + scale_width - margin - width);
        g.setColour (Palette::legend_text);
        g.drawText (text,
                    juce::Rectangle<float> (left, plot.getBottom() + 1.0f, width, time_height - 2.0f),
                    juce::Justification::centredLeft,
                    false);
    }
}

void ResponsePicture::paint_lanes (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto lanes = (int)sketch.lanes.size();
    const auto lane_height = plot.getHeight() / (float)lanes;
    g.setFont (key_look::label_font (9.0f));
    for (int k = 0; k < lanes; ++k)
    {
        const auto& lane = sketch.lanes[(std::size_t)k];
        const auto top = plot.getY() + (float)k * lane_height;
        const auto centre = top + lane_height / 2.0f;
        // One pixel is kept free at each end, so full-scale neighbours stay 2 pixels apart. Four
        // lanes on 120 pixels are 30 high each, and a sample of 0.5 reaches 7 above the centre.
        const auto half = lane_height / 2.0f - 1.0f;
        g.setColour (wave_colour);
        for (std::size_t c = 0; c < lane.low.size(); ++c)
        {
            const auto y1 = centre - lane.high[c] * half;
            const auto y2 = centre - lane.low[c] * half;
            // At least one pixel high, so that silence still shows as a centre line.
            g.fillRect (plot.getX() + (float)c, y1, 1.0f, juce::jmax (1.0f, y2 - y1));
        }
        g.setColour (Palette::legend_text);
        g.drawText (lane.label,
                    juce::Rectangle<float> (0.0f, centre - 5.0f, plot.getX() - 3.0f, 10.0f),
                    juce::Justification::centredRight,
                    false);
    }
}

void ResponsePicture::paint_decays (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    for (std::size_t d = 0; d < sketch.decays.size(); ++d)
    {
        const auto& decay = sketch.decays[d];
        // The curve ends where it leaves the scale.
        juce::Path curve;
        for (std::size_t c = 0; c < decay.db.size(); ++c)
        {
            const juce::Point<float> point (
                plot.getX() + (float)c,
                response_sketch::decay_y (decay.db[c], plot.getY(), plot.getHeight(), bottom_db));
            if (c == 0)
                curve.startNewSubPath (point);
            else
                curve.lineTo (point);
            // The point is added before this test, so the curve reaches the bottom edge. Stopping
            // is correct because a decay never rises again: it is a sum over what remains.
            if (decay.db[c] <= bottom_db)
                break;
        }
        g.setColour (d == 0 ? left_decay : right_decay);
        g.strokePath (curve, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The legend, at the top right where the curves have fallen: which curve is which side.
    const auto font = key_look::label_font (9.0f);
    g.setFont (font);
    auto legend = juce::Rectangle<float> (plot.getX(), plot.getY() + 2.0f, plot.getWidth() - 3.0f, 10.0f);
    // Built from the right edge leftwards, each removeFromRight using up space, so the sides are
    // taken in reverse to read L, then R. A mono response has an empty label and gets just its
    // dash.
    for (auto d = sketch.decays.size(); d-- > 0;)
    {
        const auto& label = sketch.decays[d].label;
        g.setColour (d == 0 ? left_decay : right_decay);
        if (label.isNotEmpty())
        {
            g.drawText (label,
                        legend.removeFromRight (font.getStringWidthFloat (label) + 1.0f),
                        juce::Justification::centredRight,
                        false);
            legend.removeFromRight (3.0f);
        }
        g.fillRect (legend.removeFromRight (8.0f).withSizeKeepingCentre (8.0f, 2.0f));
        legend.removeFromRight (6.0f);
    }
    g.setColour (Palette::legend_text);
    g.drawText ("ENERGY DECAY", legend, juce::Justification::centredRight, false);
}

void ResponsePicture::paint_cut (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    if (played_share >= 1.0)
        return;
    const auto x = std::round (plot.getX() + (float)played_share * plot.getWidth());
    g.setColour (Palette::accent);
    for (auto y = plot.getY(); y < plot.getBottom(); y += 4.0f)
        g.fillRect (x, y, 1.0f, 2.0f);
    g.setFont (key_look::label_font (9.0f));
    g.drawText ("CUT",
                juce::Rectangle<float> (x - 24.0f, plot.getBottom() - 11.0f, 22.0f, 10.0f),
                juce::Justification::centredRight,
                false);
}
