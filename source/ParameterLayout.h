#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The mappings from the three 0..1 controls to what they mean in the chain, shared by the
// chain itself and the texts the host shows.
namespace ParameterMapping
{
// 0 .. 300 ms over the control's 0..1 position.
inline double pre_delay_ms (double v) { return std::exp (5.707110404968262 * v) - 1.0; }

// 20 .. 300 Hz.
inline double low_cut_hz (double v)
{
    return 20.0 * (1.0 - v) + 300.0 * (std::exp (3.0 * v) - 1.0) / 19.08553695678711;
}

// 1000 .. 20000 Hz.
inline double high_cut_hz (double v)
{
    return 1000.0 * (1.0 - v) + 20000.0 * (std::exp (3.0 * v) - 1.0) / 19.08553695678711;
}

// A value rounded to one digit after the point, followed by its unit: "16.3ms".
juce::String with_unit (double value, const char* unit);
} // namespace ParameterMapping

juce::AudioProcessorValueTreeState::ParameterLayout create_parameter_layout();

// A state document or preset may hold "nan" or "inf" for a parameter: such values become the
// parameter's default (finite values outside the range are clamped by the parameter itself).
void replace_non_finite_values (juce::ValueTree& state);
