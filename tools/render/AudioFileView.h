#pragma once

#include "SplicedInputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// What an audio file's header promises, set against what the file holds. A WAV written through
// a pipe gives a placeholder for its length (0, 0x7FFFF000 or 0xFFFFFFFF), and a truncated file
// gives the length it was meant to have; JUCE's readers believe the header and pad the rest
// with silence, or allocate for it. The view gives the decoder a file whose header is true:
//   WAV:  a fresh header (RF64, so any length fits) around the file's own format chunk, and
//         the audio from the data chunk to the end of the data or of the file, whichever comes
//         first; no other chunk reaches the decoder.
//   AIFF: the same, around the file's own COMM chunk, its frame count made true.
//   FLAC: the file with the length in its STREAMINFO cleared, so the decoder counts the frames
//         the file really holds.
struct AudioFileView
{
    std::unique_ptr<juce::AudioFormat> format;
    std::unique_ptr<SplicedInputStream> stream;
    // The length the header gives, in sample frames; none when it leaves the length open (a
    // file written through a pipe), which is then wherever the file ends.
    std::optional<juce::int64> declared_frames;
};

// Looks at `source` (its whole length is the file). On failure returns nothing and sets `error`
// to what is wrong with the file, for a message "cannot read FILE: <error>".
std::optional<AudioFileView> view_audio_file (std::unique_ptr<juce::InputStream> source, juce::String& error);

// The most channels a file may have; the tool plays the first two.
constexpr int most_input_channels = 64;
