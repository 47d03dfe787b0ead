// How loud the room plays at each host rate. The response is resampled to the host rate, so it
// holds rate / 44100 times as many taps, and the wet gain scales by 44100 / rate to match: a
// session mixed at one rate sounds the same at another.

#include "ConformanceSupport.h"

#include <cmath>

namespace
{
using namespace conformance;

// Level, in dB, of the room alone (Mix 100 %, the other controls at their defaults) for four
// tones between 250 Hz and 2 kHz together: well inside every rate's band, and several tones so
// that no single resonance of the room decides the level. Measured from 0.2 s to 0.45 s, when
// the room has built up.
double room_level (host::PluginHost& plugin_host, double rate)
{
    auto plugin = load (plugin_host, {host::Format::vst3, rate, 2});
    if (plugin == nullptr)
        return 0.0;
    host::find_parameter (*plugin, "Mix")->setValue (1.0f);

    const auto length = (int)(0.45 * rate);
    juce::AudioBuffer<float> audio (2, length);
    const double tones[]{250.0, 500.0, 1000.0, 2000.0};
    for (int i = 0; i < length; ++i)
    {
        double x = 0.0;
        for (const auto f : tones)
            x += 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate + f);
        audio.setSample (0, i, (float)x);
        audio.setSample (1, i, (float)x);
    }
    process (*plugin, audio, fixed_blocks (length, max_block));

    const auto from = (int)(0.2 * rate);
    const auto rms = audio.getRMSLevel (0, from, length - from) + audio.getRMSLevel (1, from, length - from);
    return juce::Decibels::gainToDecibels ((double)rms / 2.0, -200.0);
}

class RoomLevel : public testing::TestWithParam<double>
{
protected:
    host::PluginHost plugin_host;
};

std::string rate_label (const testing::TestParamInfo<double>& info) { return std::to_string ((int)info.param); }
} // namespace

// Within 1.5 dB (the room's tones fall on slightly different parts of its response at each
// rate): a fault in the resampling, in the gain or in the hand-over of kernels for a new rate
// moves the level by more.
TEST_P (RoomLevel, IsTheSameAtEveryHostRate)
{
    const auto reference = room_level (plugin_host, 44100.0);
    const auto level = room_level (plugin_host, GetParam());
    EXPECT_NEAR (level, reference, 1.5) << "at " << GetParam() << " Hz the room plays " << level - reference
                                        << " dB from its level at 44100 Hz";
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          RoomLevel,
                          testing::Values (22050.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0),
                          rate_label);
