#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// A continuous parameter that never holds a value that is not a number: whatever sets it (a
// host's automation, a restored session, the window), a NaN or infinite value becomes the
// default, and a finite value outside the range is clamped to it. Otherwise it behaves as
// juce::AudioParameterFloat does.
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    FiniteParameter (const juce::ParameterID& id,
                     const juce::String& name,
                     juce::NormalisableRange<float> range,
                     float default_value,
                     const juce::String& label,
                     std::function<juce::String (float value, int maximum_length)> value_to_text);

    // The value in the parameter's own range.
    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    float getValue() const override;
    void setValue (float normalised) override;
    float getDefaultValue() const override;
    juce::String getText (float normalised, int maximum_length) const override;
    float getValueForText (const juce::String& text) const override;

    float finite_in_range (float plain) const noexcept;

    const juce::NormalisableRange<float> range;
    const float default_value;
    std::atomic<float> value;
    const std::function<juce::String (float, int)> value_to_text;
};
