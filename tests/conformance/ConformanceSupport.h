#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Shared by the conformance tests: the host set-ups they run in, a fixed test signal, block
// schedules, the output checks and the state edits a host performs.
namespace conformance
{
// One way a host runs the plug-in: format, sample rate and channel count (2 = stereo/stereo,
// 1 = mono/mono). LV2 is published with a stereo layout only.
struct HostSetup
{
    host::Format format;
    double rate;
    int channels;
};

std::string describe (const HostSetup& setup);
void PrintTo (const HostSetup& setup, std::ostream* out);
std::string setup_label (const testing::TestParamInfo<HostSetup>& info);

inline const std::vector<double> sample_rates{22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0};

// VST3 in both layouts and LV2 in stereo, at every rate.
std::vector<HostSetup> all_setups();

// The largest block any test prepares for.
inline constexpr int max_block = 4096;

// Output of a plug-in fed samples in [-1, 1] stays below this. The chain: Input up to +12 dB
// (x 3.98), the dry/wet mix, two 2-pole Butterworth cut sections (a few per cent of overshoot),
// Drive, which only pulls the signal towards tanh and so never enlarges it, and Output up to
// +12 dB (x 3.98). The wet path is the room response at the engine's gain: for noise, about
// the dry level or below. So 16 inside the chain (4 for Input, 4 of headroom for the room and
// the filters) times 4 for Output. Noise at every gain at its highest peaks near 3.4 at
// 44.1 kHz; a runaway filter, a lost gain stage or a kernel scaled wrongly crosses 64 at once.
inline constexpr float output_limit = 64.0f;

// A fixed-seed test signal: `silence` zero samples, then noise in [-1, 1] with a few full-scale
// clicks, identical on every call with the same arguments. Channels differ.
juce::AudioBuffer<float> test_signal (int channels, int length, int silence = 0, std::uint32_t seed = 1);

// Block sizes that together cover `length` samples.
using Schedule = std::vector<int>;
Schedule fixed_blocks (int length, int size);
// Sizes drawn from [smallest, largest], with an empty call before every `zero_every`-th block
// (0: none).
Schedule random_blocks (int length, int smallest, int largest, std::uint32_t seed, int zero_every = 0);

// Loads the built plug-in in a set-up's format and layout, prepared for the set-up's rate and
// `block` samples. Fails the test (returning null) when it cannot.
std::unique_ptr<juce::AudioPluginInstance>
load (host::PluginHost& plugin_host, const HostSetup& setup, int block = max_block);

// Processes `audio` in place in blocks of the schedule's sizes (the schedule must cover it).
void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, const Schedule& schedule);

// Finite and below output_limit everywhere; says where not.
testing::AssertionResult finite_and_bounded (const juce::AudioBuffer<float>& audio);

// The same samples, bit for bit; says where they first differ.
testing::AssertionResult identical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected);

// The plug-in's eight parameters as the host lists them, by ID.
inline const std::vector<juce::String> parameter_ids{
    "Input", "Mix", "Size", "Pre Delay", "Low Cut", "High Cut", "Drive", "Output"};
std::vector<juce::AudioProcessorParameter*> parameters_of (juce::AudioPluginInstance& plugin);

// Normalised values for the eight parameters, in the order of parameter_ids.
using Settings = std::vector<float>;
void apply (juce::AudioPluginInstance& plugin, const Settings& settings);

// The plug-in's state with another microphone chosen, as a host writes it back.
juce::MemoryBlock state_with_microphone (juce::AudioPluginInstance& plugin, host::Format format, int microphone);
// The plug-in's state with one parameter at another value (in the parameter's own units), as a
// session stores it.
juce::MemoryBlock
state_with_value (juce::AudioPluginInstance& plugin, host::Format format, const juce::String& id, float value);
// The microphone a state block names, or -1 when it is no state block.
int microphone_of (const juce::MemoryBlock& state);
} // namespace conformance
