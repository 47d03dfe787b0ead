#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Checks of the values JUCE's standalone wrapper reads back from the Standalone's settings
// file, each against what the wrapper itself writes. A value that fails one would be misread
// by the wrapper: a state block it allocates blindly for, a device setup it hands to the audio
// driver as it is, a mute flag it would read as "unmuted". Pure functions, any thread.
namespace Standalone
{
// Largest plug-in state taken from the settings (the processor's own is a few kilobytes).
inline constexpr std::size_t max_saved_state_bytes = 4 * 1024 * 1024;

// A state block as juce::MemoryBlock::toBase64Encoding writes it: "<size>.<data>", the size in
// decimal digits and at most max_saved_state_bytes, followed by exactly as many characters of
// that encoding's alphabet as carry that many bytes.
bool is_usable_state_block (const juce::String& text);

// An audio device setup as juce::AudioDeviceManager writes it: a DEVICESETUP element whose
// sample rate, buffer size and channel masks, where present, are numbers a device can be
// opened with (the wrapper passes them on unchecked, and the buffer size becomes an allocation).
bool is_usable_device_setup (const juce::XmlElement& setup);

// The input mute flag as the wrapper writes a bool: "1" or "0".
bool is_usable_flag (const juce::String& text);

// A window coordinate as the wrapper writes an int, within any plausible desktop.
bool is_usable_window_position (const juce::String& text);
} // namespace Standalone
