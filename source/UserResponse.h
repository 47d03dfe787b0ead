#pragma once

#include "ResponseDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// A room response the user loads from an audio file: read and checked, brought to the loudness
// of the built-in rooms, and carried whole in sessions and presets so it plays the same on
// another machine or after the file has gone.
//
// Threads: any but the audio thread; reading, checking and encoding allocate.
struct UserResponse
{
    juce::String path; // where it was loaded from, as given
    juce::String name; // the file's name, for the window
    // As the file holds it: 1, 2 or 4 (true stereo) channels at the file's own rate.
    response_decoding::Recording recording;
    // What brings it to the built-in rooms' loudness (applied when it is played, not stored).
    double loudness_gain = 1.0;

    std::size_t frames() const noexcept { return recording.channels.empty() ? 0 : recording.channels[0].size(); }
    double seconds() const noexcept { return (double) frames() / recording.sample_rate; }
    // The recording scaled by `loudness_gain`, as the engine is given it.
    response_decoding::Recording playable() const;
};

// A response, or why there is none: `error` is a sentence for the user naming the problem.
struct UserResponseResult
{
    std::shared_ptr<const UserResponse> response;
    juce::String error;
};

namespace user_response
{
// Limits of what is played.
inline constexpr double lowest_rate = 8000.0;
inline constexpr double highest_rate = 384000.0;
inline constexpr std::size_t shortest = 16;                  // frames
inline constexpr std::size_t largest_decoded = 64u << 20;    // bytes as 32-bit floats
inline constexpr juce::int64 largest_file = (juce::int64) 512 << 20; // bytes on disk

// Reads an audio file: WAV (PCM or float, extensible), AIFF/AIFC, FLAC or Ogg Vorbis.
UserResponseResult read_file (const juce::File& file);

// Checks decoded audio and works out its loudness gain; `read_file` and restoring a session
// both end here.
UserResponseResult from_recording (response_decoding::Recording recording, const juce::String& path, const juce::String& name);

// The session's copy: the samples as 32-bit floats, deflated and in base64, with the rate,
// channels, frames, path and name. `from_state` reads it back strictly (a damaged copy yields
// an error, never a crash or a huge allocation).
juce::ValueTree to_state (const UserResponse& response);
UserResponseResult from_state (const juce::ValueTree& element);

// The element's type in the state document.
inline const juce::Identifier state_type{"RESPONSE"};

// Pink-noise power gain of a response at its own rate (20 Hz – 20 kHz), averaged over the two
// output sides: what the loudness gain evens out.
double pink_loudness (const response_decoding::Recording& recording);
} // namespace user_response
