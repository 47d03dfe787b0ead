#include "ParameterLayout.h"
#include "FiniteParameter.h"
#include "NumberText.h"
#include "ParameterIds.h"

#include <cmath>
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
// The unit also goes to the host as the parameter's label, which hosts show beside automation
// lanes and in their generic controls.
std::unique_ptr<FiniteParameter> make_parameter (std::string_view id_text,
                                                 const char* unit,
                                                 std::function<juce::String (float, int)> to_text)
{
    const auto& entry = *ParameterIds::find (id_text);
    const juce::String id (id_text.data(), id_text.size());
    return std::make_unique<FiniteParameter> (juce::ParameterID{id, 0},
                                              id,
                                              juce::NormalisableRange<float>{entry.min, entry.max, 0.0f, 1.0f, false},
                                              entry.default_value,
                                              unit,
                                              std::move (to_text));
}

auto with_unit (const char* unit)
{
    return [unit] (float value, int) { return ParameterMapping::with_unit (value, unit); };
}

template <typename Mapping> auto mapped_with_unit (Mapping mapping, const char* unit)
{
    return [mapping, unit] (float value, int) { return ParameterMapping::with_unit (mapping (value), unit); };
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout create_parameter_layout()
{
    using namespace ParameterMapping;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (make_parameter (ParameterIds::input, "dB", with_unit ("dB")),
                make_parameter (ParameterIds::mix, "%", with_unit ("%")),
                make_parameter (ParameterIds::size, "%", with_unit ("%")),
                make_parameter (ParameterIds::pre_delay, "ms", mapped_with_unit (pre_delay_ms, "ms")),
                make_parameter (ParameterIds::low_cut, "Hz", mapped_with_unit (low_cut_hz, "Hz")),
                make_parameter (ParameterIds::high_cut, "Hz", mapped_with_unit (high_cut_hz, "Hz")),
                make_parameter (ParameterIds::drive, "%", with_unit ("%")),
                make_parameter (ParameterIds::output, "dB", with_unit ("dB")));
    return layout;
}

void replace_non_finite_values (juce::ValueTree& state)
{
    // Any child with a parameter's id, whatever its type: that is how the parameter state
    // finds a parameter's value.
    for (auto child : state)
    {
        const auto* entry = ParameterIds::find (child.getProperty ("id").toString().toStdString());
        if (entry == nullptr || !child.hasProperty ("value"))
            continue;
        // Stored back as a number, so nothing reads the text again: values that are not
        // numbers (nan, inf, beyond a double) become the default, text that is no number 0.
        const auto value = number_in (child.getProperty ("value").toString()).value_or (0.0);
        child.setProperty ("value", std::isfinite (value) ? value : (double) entry->default_value, nullptr);
    }
}
