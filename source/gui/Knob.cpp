#include "Knob.h"
#include "NumberText.h"

#include <cmath>

Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (true);
    // Ctrl or Cmd means a fine drag here, not JUCE's velocity mode.
    setVelocityModeParameters (1.0, 1, 0.0, false);
}

void Knob::set_detent (double value) { detent_value = value; }

bool Knob::is_fine (const juce::ModifierKeys& modifiers) noexcept
{
    return modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isCommandDown();
}

juce::String Knob::spaced_unit (const juce::String& text)
{
    const auto last_digit = text.lastIndexOfAnyOf ("0123456789");
    if (last_digit < 0 || last_digit + 1 >= text.length() || text[last_digit + 1] == ' ')
        return text;
    return text.substring (0, last_digit + 1) + " " + text.substring (last_digit + 1);
}

void Knob::set_shown_number (std::function<double (double)> value_to_shown) { to_shown = std::move (value_to_shown); }

double Knob::shown_number (double value) const { return to_shown ? to_shown (value) : value; }

std::optional<double> Knob::value_for_text (const juce::String& typed) const
{
    const auto number = number_in (typed);
    if (!number.has_value() || std::isnan (*number))
        return std::nullopt;
    double low = getMinimum();
    double high = getMaximum();
    if (*number <= shown_number (low))
        return low;
    if (*number >= shown_number (high))
        return high;
    // The mappings rise steadily: halving the interval finds the value to double precision.
    for (int step = 0; step < 200 && low < high; ++step)
    {
        const auto middle = 0.5 * (low + high);
        if (middle <= low || middle >= high)
            break;
        (shown_number (middle) < *number ? low : high) = middle;
    }
    return std::abs (shown_number (low) - *number) <= std::abs (shown_number (high) - *number) ? low : high;
}

juce::String Knob::value_text() { return spaced_unit (getTextFromValue (getValue())); }

void Knob::mouseDown (const juce::MouseEvent& event)
{
    drag_start = last_position = effective_position = event.position;
    dragging_fine = is_fine (event.mods);
    drag_moved = false;
    juce::Slider::mouseDown (event);
}

void Knob::mouseDrag (const juce::MouseEvent& event)
{
    // The slider turns with the distance from where the drag started: each movement counts at
    // the speed its modifiers ask for, so pressing or releasing Shift mid-drag never jumps.
    dragging_fine = is_fine (event.mods);
    const auto movement = event.position - last_position;
    last_position = event.position;
    effective_position += movement * (dragging_fine ? (float)fine_share : 1.0f);
    drag_moved = drag_moved || effective_position != drag_start;
    juce::Slider::mouseDrag (event.withNewPosition (effective_position));
}

void Knob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto details = wheel;
    if (is_fine (event.mods))
    {
        details.deltaX *= (float)fine_share;
        details.deltaY *= (float)fine_share;
    }
    juce::Slider::mouseWheelMove (event, details);
}

double Knob::snapValue (double attempted_value, DragMode mode)
{
    if (mode != absoluteDrag || dragging_fine || !drag_moved || !detent_value.has_value())
        return attempted_value;
    const auto reach = detent_reach * (getMaximum() - getMinimum());
    return std::abs (attempted_value - *detent_value) <= reach ? *detent_value : attempted_value;
}

void Knob::step_by (double share)
{
    const auto range = getMaximum() - getMinimum();
    setValue (juce::jlimit (getMinimum(), getMaximum(), getValue() + share * range), juce::sendNotificationSync);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto fine = is_fine (key.getModifiers()) ? fine_share : 1.0;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        step_by (key_step * fine);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        step_by (-key_step * fine);
    else if (code == juce::KeyPress::pageUpKey)
        step_by (page_step);
    else if (code == juce::KeyPress::pageDownKey)
        step_by (-page_step);
    else if (code == juce::KeyPress::homeKey)
        setValue (getMinimum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::endKey)
        setValue (getMaximum(), juce::sendNotificationSync);
    else
        return false;
    return true;
}
