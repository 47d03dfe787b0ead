#pragma once

#include "BandSplit.h"

#include <array>
#include <vector>

// Builds the stereo impulse response of one microphone position from its room's description:
// image-source reflections up to the room's mixing time, then a diffuse tail of octave-band
// noise decaying at the room's reverberation time per band, joined by a short crossfade.
//
// A booth microphone hears the source through the booth's door: the sound arriving at the
// doorway from the main room (direct and reflected) is re-radiated into the booth, filtered
// by the door's edges and reflected by the booth's walls; the late sound is the main room's
// diffuse field let in through the door, so it decays with the main room.
namespace loftmere::rooms
{
using StereoResponse = std::array<std::vector<double>, 2>;

// The crossfade between reflections and tail spans this long, centred on the mixing time.
constexpr double crossfade_length = 0.015;
// Raised-cosine fade at the end of every response.
constexpr double end_fade_length = 0.020;

// Unscaled response of microphone index 0 ... 22, with its frame count from the table.
StereoResponse synthesise_response (int index, const BandSplit& split);
} // namespace loftmere::rooms
