#pragma once

#include "Typefaces.h"

#include <juce_graphics/juce_graphics.h>

// The window's pictures, each drawn from scratch at its final pixel size. With a `scale` of 2
// a picture is drawn natively at twice its size (for large windows and high-density screens),
// its file named with "@2x".

// background.png: the whole 1100 x 449 window without its controls, opaque RGB.
juce::Image draw_background (const Typefaces& typefaces, int scale = 1);

// slider.png: 129 knob frames of 94 x 89 stacked vertically, minimum at the top.
juce::Image draw_knob_strip (int scale = 1);

// One knob frame at `angle` (radians clockwise from 12 o'clock) into a 94 x 89 area at the
// graphics context's origin.
void draw_knob_frame (juce::Graphics& g, float angle);

// The shallow socket under a knob centred on `centre` and the eleven marks of its scale, in
// window pixels: they reach 37 pixels from the centre.
void draw_knob_scale (juce::Graphics& g, juce::Point<float> centre);

// RoomN_button.png: 37 x 50, the dim caption above the lit one.
juce::Image draw_room_button (const Typefaces& typefaces, int room, int scale = 1);

// microphone.png: 8 x 20, the bright icon above the faint one.
juce::Image draw_microphone (int scale = 1);

// arrow.png: 20 x 36, the preset box's drop-down button, closed above and open below.
juce::Image draw_arrow (int scale = 1);

// Glint.png: 291 x 78, a faint sheen of white at alpha 5 over the floor plan.
juce::Image draw_glint (int scale = 1);
