#pragma once

#include <juce_graphics/juce_graphics.h>

struct PictureSet
{
    juce::Image background, knob_strip, room_buttons[3], microphone, arrow, glint;
};

// The window as the plug-in would show it, put together from the pictures with stand-ins for
// the floor plan, the room photo, the spectra and the preset controls: for looking the
// artwork over, not for shipping.
juce::Image compose_preview (const PictureSet& pictures);
