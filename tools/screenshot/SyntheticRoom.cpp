#include "SyntheticRoom.h"

#include <cmath>

namespace
{
constexpr double seconds = 2.6;
// To -60 dB; the right side, by a nearer wall, dies away a little sooner.
constexpr double reverberation_times[]{2.0, 1.7};
constexpr double tail_onset = 0.012;
constexpr double build_up = 0.03;

struct Reflection
{
    double delay;
    float left;
    float right;
};
constexpr Reflection reflections[]{
    {0.0, 1.0f, 0.78f},
    {0.0043, 0.42f, 0.16f},
    {0.0071, 0.13f, 0.37f},
    {0.0118, -0.29f, 0.21f},
    {0.0164, 0.18f, -0.25f},
    {0.0231, -0.14f, 0.17f},
    {0.0297, 0.11f, 0.09f},
};
} // namespace

juce::AudioBuffer<float> make_synthetic_room (double sample_rate)
{
    const auto frames = (int)std::lround (seconds * sample_rate);
    juce::AudioBuffer<float> room (2, frames);
    room.clear();

    // The diffuse tail: independent noise on each side, faded in, decaying exponentially, and
    // through a one-pole low-pass that closes as the tail goes on (air and walls take the highs).
    juce::Random random (2024);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto decay_per_second = std::log (1000.0) / reverberation_times[channel];
        double smoothed = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            const auto t = (double)i / sample_rate;
            if (t < tail_onset)
                continue;
            const auto fade_in = juce::jmin (1.0, (t - tail_onset) / build_up);
            const auto envelope = 0.22 * fade_in * std::exp (-decay_per_second * t);
            const auto cutoff = 9000.0 * std::exp (-1.1 * t) + 700.0;
            const auto pole = std::exp (-2.0 * juce::MathConstants<double>::pi * cutoff / sample_rate);
            smoothed = (1.0 - pole) * (2.0 * random.nextDouble() - 1.0) + pole * smoothed;
            room.setSample (channel, i, (float)(envelope * smoothed * std::sqrt (9000.0 / cutoff)));
        }
    }

    for (const auto& reflection : reflections)
    {
        const auto at = (int)std::lround (reflection.delay * sample_rate);
        room.addSample (0, at, reflection.left);
        room.addSample (1, at, reflection.right);
    }
    return room;
}

bool write_synthetic_room (const juce::File& file, double sample_rate)
{
    const auto room = make_synthetic_room (sample_rate);
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sample_rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (room, 0, room.getNumSamples());
}
