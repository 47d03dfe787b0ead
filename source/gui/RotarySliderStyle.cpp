/*
 * Draws knobs and combo box arrows by copying part of a stacked picture, and paints buttons, text
 * fields and menu items in fixed colours. A knob's position goes through frame_index to pick a
 * frame, and an open popup picks the lower half of the arrow picture. Both pictures are set at
 * construction and not replaced afterwards, while the menu code also writes colours into the look
 * itself.
 */
#include "RotarySliderStyle.h"
#include "EmbeddedImage.h"
#include "Palette.h"

#include "BinaryData.h"

namespace
{
// The highest frame index, not the number of frames: 0 to 128 makes 129 of them.
constexpr int last_frame = 128;

ScaledImage load_arrow() { return EMBEDDED_PICTURE (arrow); }
} // namespace

RotarySliderStyle::RotarySliderStyle (ScaledImage strip) : filmstrip (std::move (strip)), arrow (load_arrow()) {}

RotarySliderStyle::RotarySliderStyle() : arrow (load_arrow()) {}

RotarySliderStyle::~RotarySliderStyle() = default;

int RotarySliderStyle::frame_index (float position) noexcept
{
    // The cast drops the fraction, so 0.5 gives 64 and 0.999 (127.87) gives 127; the clamp keeps a
    // position outside 0..1 on the first or last frame.
    return juce::jlimit (0, last_frame, (int)(position * (float)last_frame));
}

void RotarySliderStyle::drawRotarySlider (
    juce::Graphics& g, int, int, int, int, float position, float, float, juce::Slider&)
{
    if (!filmstrip.isValid())
        return;
    // 129 frames of 64 pixels are 8256 high, and 8256 / 128 truncates to 64, the height of one
    // frame; this holds while a frame is under 128 pixels high.
    const auto frame_height = filmstrip.getHeight() / last_frame;
    const auto frame = frame_index (position);
    // The frame lands at the component's origin in its own layout size, since the bounds passed in
    // are ignored.
    filmstrip.draw (
        g, {0, 0, filmstrip.getWidth(), frame_height}, {0, frame * frame_height, filmstrip.getWidth(), frame_height});
}

void RotarySliderStyle::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    g.setColour (juce::Colours::black);
    g.fillRect (button.getLocalBounds());
}

void RotarySliderStyle::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (Palette::accent);

    // Low buttons give up less: at height 20 the indent is 4, leaving 12 for the text; at 10 it is
    // 3, leaving 4.
    const auto y_indent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const auto side_indent = juce::jmin (2, juce::roundToInt (font.getHeight() * 0.6f));
    const auto text_width = button.getWidth() - 2 * side_indent;
    if (text_width > 0)
        g.drawFittedText (button.getButtonText(),
                          side_indent,
                          y_indent,
                          text_width,
                          button.getHeight() - 2 * y_indent,
                          juce::Justification::centred,
                          2,
                          0.0f);
}

void RotarySliderStyle::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (Palette::dark_grey);
    g.fillRect (0, 0, width, height);
}

void RotarySliderStyle::drawPopupMenuItem (juce::Graphics& g,
                                           const juce::Rectangle<int>& area,
                                           bool is_separator,
                                           bool is_active,
                                           bool is_highlighted,
                                           bool is_ticked,
                                           bool has_sub_menu,
                                           const juce::String& text,
                                           const juce::String& shortcut_text,
                                           const juce::Drawable* icon,
                                           const juce::Colour* text_colour)
{
    g.fillAll (juce::Colours::black);
    // The base class looks colours up by id, so they are set before the call; they stay set on
    // this look afterwards.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::highlight_grey);
    setColour (juce::PopupMenu::textColourId, Palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, Palette::dark_grey);
    LookAndFeel_V4::drawPopupMenuItem (g,
                                       area,
                                       is_separator,
                                       is_active,
                                       is_highlighted,
                                       is_ticked,
                                       has_sub_menu,
                                       text,
                                       shortcut_text,
                                       icon,
                                       text_colour);
}

void RotarySliderStyle::drawComboBox (juce::Graphics& g, int width, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto half = arrow.getHeight() / 2;
    const auto source_y = box.isPopupActive() ? half : 0;
    // The box's height is ignored: the arrow sits in the top right corner.
    arrow.draw (g, {width - arrow.getWidth(), 0, arrow.getWidth(), half}, {0, source_y, arrow.getWidth(), half});
}

void RotarySliderStyle::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour (Palette::accent);
    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // As many lines as fit, and one even where the area is lower than the font: a height of 30
    // with a font of 14 gives 2.
    g.drawFittedText (box.getTextWhenNothingSelected(),
                      area,
                      label.getJustificationType(),
                      juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}
