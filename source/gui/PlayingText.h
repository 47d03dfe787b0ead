#pragma once

#include "Microphones.h"

#include <juce_core/juce_core.h>

// The words that name what plays, in the window and its tooltips. Any thread.
namespace playing_text
{
// A microphone's name within its room, "Ledge 1"; the default microphone's for an index that
// names none.
inline juce::String microphone_name (int index)
{
    return Microphones::table[(size_t)Microphones::valid_or_default (index)].label;
}

// "Room 2 · Ledge 1".
inline juce::String of_microphone (int index)
{
    index = Microphones::valid_or_default (index);
    return "Room " + juce::String (Microphones::room_of (index)) + juce::String::fromUTF8 (" \xc2\xb7 ") +
           microphone_name (index);
}

// "Your room · hall.wav".
inline juce::String of_own_response (const juce::String& file_name)
{
    return "Your room" + juce::String::fromUTF8 (" \xc2\xb7 ") + file_name;
}
} // namespace playing_text
