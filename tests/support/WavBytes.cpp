/*
 * Encodes the channels through JUCE's WAV writer into a memory block; `left` sets the frame count,
 * so a non-empty `right` must be at least as long.
 */
#include "WavBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

juce::MemoryBlock make_wav_bytes (const std::vector<float>& left, const std::vector<float>& right, double sample_rate)
{
    juce::MemoryBlock bytes;
    const int channels = right.empty() ? 1 : 2;
    {
        // The writer owns the stream, and both end with this scope, so the file is finished before
        // `bytes` is returned.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream, sample_rate, (unsigned int) channels, 32, {}, 0));
        jassert (writer != nullptr);
        const float* data[] = { left.data(), right.empty() ? nullptr : right.data(), nullptr };
        writer->writeFromFloatArrays (data, channels, (int) left.size());
    }
    return bytes;
}
