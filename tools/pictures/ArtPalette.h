/*
 * Holds ready-made JUCE colours as inline constants, so the drawing code that includes it shares
 * one set of values.
 */
#pragma once

#include "Palette.h"

#include <juce_graphics/juce_graphics.h>

// The colours of the window artwork: near-black metal and screens, grey marks, red lettering.
namespace ArtPalette
{
// Taken from Palette, so a change there reaches the artwork too. The bright and dim accents below
// are separate literals and have to be matched by hand.
inline const juce::Colour accent = Palette::accent;
inline const juce::Colour accent_bright{255, 62, 36};
inline const juce::Colour accent_dim{120, 20, 10};
inline const juce::Colour field{20, 20, 20};
inline const juce::Colour screen{7, 7, 8};
inline const juce::Colour body_top{30, 30, 33};
inline const juce::Colour body_bottom{17, 17, 19};
inline const juce::Colour bevel_light{52, 52, 56};
inline const juce::Colour bevel_dark{3, 3, 4};
inline const juce::Colour hairline{44, 44, 48};
inline const juce::Colour grid{30, 30, 34};
inline const juce::Colour grid_major{42, 42, 47};
inline const juce::Colour mark{105, 105, 112};
inline const juce::Colour mark_bright{175, 175, 182};
inline const juce::Colour legend_text{120, 120, 128};
inline const juce::Colour maker_text{196, 196, 202};
} // namespace ArtPalette
