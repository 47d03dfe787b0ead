#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The eight automatable parameters. Each ID is also the name the host shows, and the order
// here is the order in which the host lists them.
namespace ParameterIds
{
inline const juce::String input { "Input" };
inline const juce::String mix { "Mix" };
inline const juce::String size { "Size" };
inline const juce::String pre_delay { "Pre Delay" };
inline const juce::String low_cut { "Low Cut" };
inline const juce::String high_cut { "High Cut" };
inline const juce::String drive { "Drive" };
inline const juce::String output { "Output" };

inline const juce::StringArray all { input, mix, size, pre_delay, low_cut, high_cut, drive, output };
} // namespace ParameterIds
