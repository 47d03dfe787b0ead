#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Audio files made in memory for the render tool's tests: a sine in each format, and the
// means to rewrite their headers the way a pipe, a cut-off copy or a hostile writer leaves them.

// A 1 kHz sine at half scale, the channels a little apart so they can be told apart.
juce::AudioBuffer<float> sine (int channels, int frames, double rate);

// `audio` encoded as a whole file of `format` at `bits` (a 32-bit WAV holds floats).
juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits);

// Where the first chunk `id` of a WAV or AIFF file starts (its header), or -1.
int chunk_at (const juce::MemoryBlock& bytes, const char* id);

void put_le32 (juce::MemoryBlock& bytes, int offset, juce::uint32 value);
void put_be32 (juce::MemoryBlock& bytes, int offset, juce::uint32 value);
void put_le16 (juce::MemoryBlock& bytes, int offset, juce::uint16 value);

// The first `count` bytes: a file cut short.
juce::MemoryBlock cut (const juce::MemoryBlock& bytes, int count);

// The length a FLAC file's STREAMINFO gives, in samples.
juce::uint64 flac_declared_length (const juce::MemoryBlock& bytes);
