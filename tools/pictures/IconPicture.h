#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The Standalone's application icon: a knob of the window, its red pointer turned up, on a
// dark rounded tile with transparent corners. Each size is drawn for its own pixels, with
// less detail the smaller it is.

// The sizes of the icon theme's folders the icon is drawn for.
inline constexpr std::array<int, 8> icon_sizes{16, 24, 32, 48, 64, 128, 256, 512};

// The icon at `size` x `size` pixels, ARGB.
juce::Image draw_icon (int size);
