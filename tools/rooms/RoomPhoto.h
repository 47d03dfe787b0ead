#pragma once

#include "RoomDescriptions.h"

#include <juce_graphics/juce_graphics.h>

// A dim "photo" of a room, 291 x 146 px, rendered in perspective from its description: floor,
// walls and ceiling in their materials' colours, the ledges, the booth with its window and
// door, the loudspeaker, lit by a few warm lamps.
namespace loftmere::rooms
{
constexpr int photo_width = 291;
constexpr int photo_height = 146;

// With `scale` 2, the same photo rendered natively at twice the size.
juce::Image render_photo (const Room& r, int scale = 1);
} // namespace loftmere::rooms
