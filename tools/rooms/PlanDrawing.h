#pragma once

#include "RoomDescriptions.h"

#include <juce_graphics/juce_graphics.h>

// The floor plan the plug-in lays its microphone buttons on: 292 x 147 px, transparent, with
// faint red outlines of the walls, the booth, its door and the ledges, at the room's plan
// origin and scale (so every button sits where its microphone stands).
namespace loftmere::rooms
{
constexpr int plan_width = 292;
constexpr int plan_height = 147;

// With `scale` 2, the same plan drawn natively at twice the size.
juce::Image draw_plan (const Room& r, int scale = 1);
} // namespace loftmere::rooms
