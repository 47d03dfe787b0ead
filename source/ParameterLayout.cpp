#include "ParameterLayout.h"
#include "ParameterIds.h"

#include <cstdio>

namespace ParameterMapping
{
juce::String with_unit (double value, const char* unit)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.1f%s", value, unit);
    return text;
}
} // namespace ParameterMapping

namespace
{
std::unique_ptr<juce::AudioParameterFloat> make_parameter (const juce::String& id,
                                                           float min,
                                                           float max,
                                                           float default_value,
                                                           std::function<juce::String (float, int)> to_text)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 },
        id,
        juce::NormalisableRange<float> { min, max, 0.0f, 1.0f, false },
        default_value,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (to_text)));
}

auto with_unit (const char* unit)
{
    return [unit] (float value, int) { return ParameterMapping::with_unit (value, unit); };
}

template <typename Mapping>
auto mapped_with_unit (Mapping mapping, const char* unit)
{
    return [mapping, unit] (float value, int) { return ParameterMapping::with_unit (mapping (value), unit); };
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout create_parameter_layout()
{
    using namespace ParameterMapping;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (make_parameter (ParameterIds::input, -12.0f, 12.0f, 0.0f, with_unit ("dB")),
                make_parameter (ParameterIds::mix, 0.0f, 100.0f, 25.0f, with_unit ("%")),
                make_parameter (ParameterIds::size, 0.0f, 100.0f, 50.0f, with_unit ("%")),
                make_parameter (ParameterIds::pre_delay, 0.0f, 1.0f, 0.0f, mapped_with_unit (pre_delay_ms, "ms")),
                make_parameter (ParameterIds::low_cut, 0.0f, 1.0f, 0.0f, mapped_with_unit (low_cut_hz, "Hz")),
                make_parameter (ParameterIds::high_cut, 0.0f, 1.0f, 1.0f, mapped_with_unit (high_cut_hz, "Hz")),
                make_parameter (ParameterIds::drive, 0.0f, 100.0f, 0.0f, with_unit ("%")),
                make_parameter (ParameterIds::output, -12.0f, 12.0f, 0.0f, with_unit ("dB")));
    return layout;
}
