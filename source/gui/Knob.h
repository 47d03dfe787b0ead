#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// One of the window's rotary knobs: a vertical drag turns it, Shift (or Ctrl/Cmd) held while
// dragging or turning the wheel turns it ten times slower, a double-click resets it (to the
// value its parameter attachment names), and with keyboard focus the arrow keys step it by a
// hundredth of its range, Page Up/Down by a tenth, Home/End to its ends. A knob may have a
// detent: a normal drag that comes near that value stops on it for a few pixels. Message
// thread only.
class Knob : public juce::Slider
{
public:
    Knob();

    // A value a normal drag sticks to; fine drags, the wheel and the keys pass over it.
    void set_detent (double value);
    std::optional<double> detent() const noexcept { return detent_value; }

    // The value as the window writes it: the parameter's text with a space before its unit,
    // "16.3 ms" for "16.3ms".
    juce::String value_text();

    // Inserts a space between a number and the unit that follows it.
    static juce::String spaced_unit (const juce::String& text);

    // What the knob's value means in the unit its text shows (milliseconds for a 0..1 control,
    // say), rising with the value; without one, the value itself.
    void set_shown_number (std::function<double (double value)> value_to_shown);
    // The value whose text shows the number a user typed ("16.3", "16.3 ms"), the ends for
    // numbers beyond them; nothing for text that is no number.
    std::optional<double> value_for_text (const juce::String& typed) const;

    // Drag speed with fine modifiers held, as a share of the normal speed.
    static constexpr double fine_share = 0.1;
    // How near the detent (as a share of the range) a normal drag stops on it.
    static constexpr double detent_reach = 0.012;
    // Key steps as shares of the range.
    static constexpr double key_step = 0.01;
    static constexpr double page_step = 0.1;

    static bool is_fine (const juce::ModifierKeys& modifiers) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    double snapValue (double attempted_value, DragMode) override;

private:
    // Steps the value by a share of the range, kept within it.
    void step_by (double share);

    double shown_number (double value) const;

    std::optional<double> detent_value;
    std::function<double (double)> to_shown;
    // Where the drag would be had every fine stretch been dragged at the normal speed.
    juce::Point<float> drag_start;
    juce::Point<float> last_position;
    juce::Point<float> effective_position;
    bool dragging_fine = false;
    // A click alone never moves the knob onto its detent.
    bool drag_moved = false;
};
