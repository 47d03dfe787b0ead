/*
 * Builds audio files in memory and edits their bytes. A sine goes through encode to give an intact
 * file; chunk_at then finds a header whose fields the put functions overwrite in place, and cut
 * copies a shortened version. The put functions and cut do not check ranges, so offsets and counts
 * must lie inside the block.
 */
#include "AudioFileBytes.h"

#include <cstring>
#include <numbers>

juce::AudioBuffer<float> sine (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    // The channel number is added as a phase in radians: frame 0 is 0 in channel 0 and 0.5 * sin
    // (1), about 0.42, in channel 1.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, (float)(0.5 * std::sin (2.0 * std::numbers::pi * 1000.0 * i / rate + c)));
    return audio;
}

juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, rate, (unsigned int)audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
    {
        // The writer takes over the stream on success; when none is made, the stream still belongs
        // to this function.
        delete stream;
        return {};
    }
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // Destroying the writer finishes the file and releases the stream, which must happen before
    // `bytes` is returned.
    writer.reset();
    return bytes;
}

int chunk_at (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    // Starts behind the 12-byte file header and tries each byte offset, without following chunk
    // sizes, so the same four letters inside an earlier chunk would match first.
    for (int at = 12; at + 4 <= (int)bytes.getSize(); ++at)
        if (std::memcmp (data + at, id, 4) == 0)
            return at;
    return -1;
}

void put_le32 (juce::MemoryBlock& bytes, int offset, juce::uint32 value)
{
    auto* at = static_cast<juce::uint8*> (bytes.getData()) + offset;
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) (value >> (8 * i));
}

void put_be32 (juce::MemoryBlock& bytes, int offset, juce::uint32 value)
{
    auto* at = static_cast<juce::uint8*> (bytes.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) (value >> (8 * (3 - i)));
}

void put_le16 (juce::MemoryBlock& bytes, int offset, juce::uint16 value)
{
    auto* at = static_cast<juce::uint8*> (bytes.getData()) + offset;
    at[0] = (juce::uint8)value;
    at[1] = (juce::uint8) (value >> 8);
}

juce::MemoryBlock cut (const juce::MemoryBlock& bytes, int count) { return {bytes.getData(), (size_t)count}; }

juce::uint64 flac_declared_length (const juce::MemoryBlock& bytes)
{
    // "fLaC", a block header, then STREAMINFO: the length is 36 bits from bit 4 of its 14th byte.
    const auto* info = static_cast<const juce::uint8*> (bytes.getData()) + 8;
    return ((juce::uint64) (info[13] & 0x0F) << 32) | ((juce::uint64)info[14] << 24) | ((juce::uint64)info[15] << 16) |
           ((juce::uint64)info[16] << 8) | info[17];
}
