/*
 * Makes repeatable pink noise, plays it through a fresh processor in blocks of 512 and compares
 * the energy that comes out with the energy that went in. Both public measurements share
 * measure_with and differ in the callback that chooses the room, which runs after the parameters
 * are set and before prepareToPlay. The peak covers the whole run, the level its second half.
 */
#include "WetLevel.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace wet_level
{
std::vector<float> pink_noise (std::size_t length, std::uint32_t seed, float peak)
{
    std::mt19937 random (seed);
    std::normal_distribution<double> white (0.0, 1.0);
    std::vector<double> pink (length);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& sample : pink)
    {
        const double w = white (random);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        sample = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        // Updated after the sum, so b6 adds the previous step's white noise to each sample.
        b6 = w * 0.115926;
    }
    // The peak is known once the whole signal exists, so scaling takes a second pass.
    double largest = 0.0;
    for (const auto x : pink)
        largest = std::max (largest, std::abs (x));
    std::vector<float> scaled (length);
    for (std::size_t i = 0; i < length; ++i)
        scaled[i] = (float)(pink[i] * peak / largest);
    return scaled;
}

namespace
{
Measurement measure_with (const std::function<void (AudioPluginAudioProcessor&)>& choose_room, double rate, double seconds)
{
    constexpr int block = 512;
    const auto length = (std::size_t)(seconds * rate);
    // -1 dBFS as a factor: 10^(-1/20) is about 0.891.
    const float peak = std::pow (10.0f, -1.0f / 20.0f);
    // Different seeds keep the two channels from being copies of each other.
    const auto left = pink_noise (length, 1, peak);
    const auto right = pink_noise (length, 2, peak);

    AudioPluginAudioProcessor processor;
    processor.parameters.getParameter ("Mix")->setValueNotifyingHost (1.0f);
    // A normalised value: 44.444 on the 0 to 100 control is 44.444 * 1.8 + 20 = 100 % by
    // ReferenceChain::size_of.
    processor.parameters.getParameter ("Size")->setValueNotifyingHost (0.44444443f);
    choose_room (processor);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double dry = 0.0, wet = 0.0;
    Measurement result;
    // The first half lets the room build up: 6 s at 48 kHz is 288000 samples, measured from
    // 144000.
    const auto measured_from = length / 2;
    for (std::size_t start = 0; start < length; start += block)
    {
        const auto count = (int)std::min<std::size_t> (block, length - start);
        // The last block may be shorter; the final `true` lets the buffer shrink without
        // reallocating.
        buffer.setSize (2, count, false, false, true);
        std::copy_n (left.data() + start, count, buffer.getWritePointer (0));
        std::copy_n (right.data() + start, count, buffer.getWritePointer (1));
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
        {
            // processBlock overwrites the buffer, so the dry signal is read from the source
            // vectors.
            const auto& in = c == 0 ? left : right;
            for (int i = 0; i < count; ++i)
            {
                const float y = buffer.getSample (c, i);
                result.peak = std::max (result.peak, std::abs (y));
                if (start + (std::size_t)i >= measured_from)
                {
                    dry += (double)in[start + (std::size_t)i] * in[start + (std::size_t)i];
                    wet += (double)y * y;
                }
            }
        }
    }
    processor.releaseResources();
    // Both sums cover the same samples, so their ratio is the ratio of mean powers, hence 10 and
    // not 20 times the logarithm.
    result.level_db = 10.0 * std::log10 (wet / dry);
    return result;
}
} // namespace

Measurement measure (int microphone, double rate, double seconds)
{
    return measure_with ([microphone] (AudioPluginAudioProcessor& p) { p.select_microphone_now (microphone); }, rate, seconds);
}

Measurement measure_file (const juce::File& file, double rate, double seconds)
{
    return measure_with (
        [&file] (AudioPluginAudioProcessor& p)
        {
            p.load_response_file (file);
            // The response has to be in place before measure_with prepares the processor and plays
            // the noise.
            p.wait_for_response();
        },
        rate,
        seconds);
}
} // namespace wet_level
