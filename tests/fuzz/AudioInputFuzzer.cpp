// Fuzzes loftmere-render's reading of audio files: whatever bytes a WAV, AIFF or FLAC file
// holds, reading them never crashes, hangs or allocates for audio the bytes do not hold, and
// what is read is finite stereo audio at a rate the tool renders.

#include "AudioInput.h"
#include "FuzzCheck.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Far more than any input here holds uncompressed; a FLAC file that decodes to more is
    // refused, as the tool refuses one past what it renders.
    constexpr juce::int64 most_frames = 1 << 22;

    juce::String error;
    const auto input =
        read_input_audio (std::make_unique<juce::MemoryInputStream> (data, size, false), most_frames, error);
    if (!input)
    {
        check (error.isNotEmpty());
        return 0;
    }

    const auto& audio = input->audio;
    check (audio.getNumChannels() == 2);
    check (audio.getNumSamples() >= 1 && audio.getNumSamples() <= most_frames);
    check (input->sample_rate >= lowest_sample_rate && input->sample_rate <= highest_sample_rate);
    check (!find_non_finite_sample (audio));

    // WAV and AIFF samples take at least a byte a frame: no more frames than the file has bytes.
    const bool flac = size >= 4 && (std::memcmp (data, "fLaC", 4) == 0 || std::memcmp (data, "ID3", 3) == 0);
    if (!flac)
        check ((size_t)audio.getNumSamples() <= size);
    return 0;
}
