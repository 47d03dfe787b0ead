#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The audio loftmere-render plays into the plug-in, read from a WAV, AIFF or FLAC file only as
// far as the file really holds it (see AudioFileView.h). Message thread.
struct InputAudio
{
    juce::AudioBuffer<float> audio; // two channels: a mono file plays into both
    double sample_rate = 0.0;
    // Set when the file ends before the length its header gives ("ends after N of the M
    // sample frames ..."): the audio is what it holds.
    juce::String warning;
};

// The sample rates the tool reads and renders at.
constexpr double lowest_sample_rate = 8000.0;
constexpr double highest_sample_rate = 768000.0;

// Reads the audio file `file`, which must be a regular file (a pipe or a device is refused
// before it is opened), of at most `most_frames` sample frames. On failure returns nothing and
// sets `error` to a message that names the file.
std::optional<InputAudio> read_input_audio (const juce::File& file, juce::int64 most_frames, juce::String& error);

// The same for the bytes of a file, in a stream whose length is the file's. On failure returns
// nothing and sets `error` to what is wrong with them.
std::optional<InputAudio>
read_input_audio (std::unique_ptr<juce::InputStream> bytes, juce::int64 most_frames, juce::String& error);

// The first sample that is not a finite number, if any.
struct SamplePlace
{
    int channel = 0;
    int index = 0;
};
std::optional<SamplePlace> find_non_finite_sample (const juce::AudioBuffer<float>& audio);
