#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's colours: black and dark greys with red lettering.
namespace Palette
{
inline const juce::Colour accent{238, 25, 6};
inline const juce::Colour dark_grey{20, 20, 20};
inline const juce::Colour highlight_grey{30, 30, 30};
inline const juce::Colour dialog_background{10, 10, 10};
} // namespace Palette
