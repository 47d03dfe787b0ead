#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The window's size: its parts are laid out on 1100 x 449 and shown at one of four sizes the
// user picks, 100 % being 880 x 359. The choice is kept per user in
// $XDG_CONFIG_HOME/LOFTMERE/window.settings (~/.config when unset) and applies to every window
// opened after it, in every instance and format. A host's own content scale multiplies it.
// Message thread only.
namespace WindowScale
{
inline constexpr int layout_width = 1100;
inline constexpr int layout_height = 449;

inline constexpr std::array<int, 4> choices{100, 125, 150, 200};
inline constexpr int default_percent = 100;

// `percent` if it is one of the choices, otherwise the default.
int valid_or_default (int percent) noexcept;

// The window's size at a choice, rounded to the nearest pixel: 880 x 359, 1100 x 449,
// 1320 x 539, 1760 x 718.
int width_at (int percent) noexcept;
int height_at (int percent) noexcept;

// A choice read from text: exactly one of "100", "125", "150", "200", with nothing around it;
// anything else gives the default.
int parse (const juce::String& text);

// The settings file of the user running the process.
juce::File settings_file();

// The stored choice; the default when the file is missing, not a small regular file, not
// the settings format or holds no valid choice. Never throws, never waits on the file.
int load (const juce::File& file = settings_file());

// Keeps a choice (the default for one that is not) for windows opened from now on. False
// when the file cannot be written.
bool store (int percent, const juce::File& file = settings_file());
} // namespace WindowScale
