/*
 * Keeps a parameter's value in plain units while the host talks in 0 to 1, and replaces NaN and
 * infinities with the default on the way in, so they never reach the stored value through
 * setValue.
 */
#include "FiniteParameter.h"
#include "NumberText.h"

#include <cmath>

// The default is stored unchecked and is the fallback everywhere, so it must be finite and in
// range; to_text must be callable.
FiniteParameter::FiniteParameter (const juce::ParameterID& id,
                                  const juce::String& parameter_name,
                                  juce::NormalisableRange<float> range_to_use,
                                  float default_to_use,
                                  const juce::String& unit_label,
                                  std::function<juce::String (float, int)> to_text)
    : juce::RangedAudioParameter (id, parameter_name, juce::AudioProcessorParameterWithIDAttributes().withLabel (unit_label)),
      range (range_to_use),
      default_value (default_to_use),
      value (default_to_use),
      value_to_text (std::move (to_text))
{
}

float FiniteParameter::finite_in_range (float plain) const noexcept
{
    // With a range of 0 to 100 in steps of 1, 150 becomes 100; infinity becomes the default, not
    // 100.
    return std::isfinite (plain) ? range.snapToLegalValue (plain) : default_value;
}

float FiniteParameter::getValue() const { return range.convertTo0to1 (get()); }

void FiniteParameter::setValue (float normalised)
{
    // Out of 0..1 is clamped by the range; NaN would pass through it.
    value.store (std::isfinite (normalised) ? finite_in_range (range.convertFrom0to1 (normalised)) : default_value,
                 std::memory_order_relaxed);
}

float FiniteParameter::getDefaultValue() const { return range.convertTo0to1 (default_value); }

juce::String FiniteParameter::getText (float normalised, int maximum_length) const
{
    const float plain = std::isfinite (normalised) ? range.convertFrom0to1 (normalised) : default_value;
    return value_to_text (plain, maximum_length);
}

// Stores nothing. In a range of 20 to 200, text without a number becomes 0, then 20, and returns
// 0.
float FiniteParameter::getValueForText (const juce::String& text) const
{
    // Typed text is a value in the parameter's own range (text that is no number: 0).
    return range.convertTo0to1 (finite_in_range ((float) number_in (text).value_or (0.0)));
}
