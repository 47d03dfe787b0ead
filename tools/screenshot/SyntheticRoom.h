#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A stereo room response made from scratch for the README's picture of the YOUR ROOM tab: a
// direct sound, a few early reflections and a diffuse tail that decays by 60 dB in about two
// seconds (the right side a little sooner) and darkens as it goes. The same samples on every run.
juce::AudioBuffer<float> make_synthetic_room (double sample_rate);

// Writes it as a 24-bit WAV file; false when the file cannot be written.
bool write_synthetic_room (const juce::File& file, double sample_rate);
