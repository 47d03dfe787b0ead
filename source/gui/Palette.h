#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's colours: black and dark greys with red lettering.
namespace Palette
{
inline const juce::Colour accent{238, 25, 6};
inline const juce::Colour dark_grey{20, 20, 20};
inline const juce::Colour highlight_grey{30, 30, 30};
inline const juce::Colour dialog_background{10, 10, 10};

// The artwork's shades that the parts drawn at run time share with it.
inline const juce::Colour accent_bright{255, 62, 36};
inline const juce::Colour accent_dim{120, 20, 10};
inline const juce::Colour screen{7, 7, 8};
inline const juce::Colour grid{30, 30, 34};
inline const juce::Colour grid_major{42, 42, 47};
inline const juce::Colour hairline{44, 44, 48};
inline const juce::Colour mark{105, 105, 112};
inline const juce::Colour legend_text{120, 120, 128};
inline const juce::Colour bevel_light{52, 52, 56};
inline const juce::Colour bevel_dark{3, 3, 4};
} // namespace Palette
