#pragma once

#include "ResponseAnalysis.h"

// One PNG per room with the energy decay curves of its responses, one panel per microphone
// and one curve per octave band: Room1_decay.png, Room2_decay.png, Room3_decay.png.
namespace loftmere::rooms
{
bool write_decay_plots (const SetReport& report, const juce::File& folder);
} // namespace loftmere::rooms
