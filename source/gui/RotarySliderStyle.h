#pragma once

#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window's look: knobs drawn from a pre-rendered image strip, flat black buttons and
// dark text fields with red text, and a combo box that shows only its arrow. Message thread only.
class RotarySliderStyle : public juce::LookAndFeel_V4
{
public:
    // Frames stacked vertically, frame 0 (knob at its minimum) at the top, at both sizes.
    explicit RotarySliderStyle (ScaledImage filmstrip);

    // Without a strip: knobs draw nothing, everything else as usual (used by dialogs).
    RotarySliderStyle();

    ~RotarySliderStyle() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuItem (juce::Graphics&,
                            const juce::Rectangle<int>& area,
                            bool is_separator,
                            bool is_active,
                            bool is_highlighted,
                            bool is_ticked,
                            bool has_sub_menu,
                            const juce::String& text,
                            const juce::String& shortcut_text,
                            const juce::Drawable* icon,
                            const juce::Colour* text_colour) override;
    void drawComboBox (
        juce::Graphics&, int width, int height, bool is_button_down, int, int, int, int, juce::ComboBox&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float position, float, float, juce::Slider&) override;

    // The strip frame shown for a slider position 0..1: 129 frames, the last only at exactly 1.
    static int frame_index (float position) noexcept;

private:
    ScaledImage filmstrip;
    ScaledImage arrow;
};
