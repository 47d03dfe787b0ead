#include "SignalChain.h"

#include <cmath>

namespace
{
constexpr int default_chunk = 512;

float decibels_to_gain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

// A host can hand over NaN or infinity; one such sample would leave the filters, the
// pre-delay and the engine stuck. It is taken as silence.
double finite_or_silence (float x) noexcept
{
    return std::isfinite (x) ? (double) x : 0.0;
}
} // namespace

void SignalChain::prepare (double sample_rate, int maximum_block_size, const ChainSettings& settings)
{
    high_cut.rate = sample_rate;
    low_cut.rate = sample_rate;
    host_rate = (float) sample_rate;
    pre_delay.prepare ((double) (float) sample_rate, maximum_block_size);
    pre_delay.time.coefficient = 0.005f;

    const auto chunk = (size_t) juce::jmax (default_chunk, maximum_block_size);
    dry.assign (chunk, {});
    wet.assign (chunk, {});

    engine.prepare (sample_rate, maximum_block_size, size_of (settings.size_percent));
}

void SignalChain::release() noexcept
{
    pre_delay.clear();
    engine.reset();
    high_cut.reset_state();
    low_cut.reset_state();
}

void SignalChain::update (const ChainSettings& s) noexcept
{
    input_gain.target = (double) decibels_to_gain (s.input_db);
    output_gain.target = (double) decibels_to_gain (s.output_db);
    pre_delay.time.target = (host_rate * 0.001f) * (std::exp (5.7071104f * s.pre_delay) - 1.0f);
    mix.target = s.mix_percent * 0.01f;
    high_cut.cutoff.target = (double) ((1.0f - s.high_cut) * 1000.0f + (1.0f - std::exp (3.0f * s.high_cut)) * -20000.0f / 19.085537f);
    low_cut.cutoff.target = (double) ((1.0f - s.low_cut) * 20.0f + (1.0f - std::exp (3.0f * s.low_cut)) * -300.0f / 19.085537f);
    drive.target = (double) s.drive_percent * 0.01;
    engine.stretch (100.0, size_of (s.size_percent), false);
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, int right_channel, FFT& input_feed, FFT& output_feed) noexcept
{
    const auto num_samples = buffer.getNumSamples();
    if (num_samples <= 0 || buffer.getNumChannels() <= 0 || dry.empty())
        return;

    right_channel = juce::jlimit (0, buffer.getNumChannels() - 1, right_channel);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (right_channel);
    const auto chunk = (int) dry.size();

    for (int start = 0; start < num_samples; start += chunk)
    {
        const auto count = juce::jmin (chunk, num_samples - start);
        process_chunk (left + start, right + start, count, input_feed, output_feed);
    }
}

void SignalChain::process_chunk (float* left, float* right, int count, FFT& input_feed, FFT& output_feed) noexcept
{
    // The engine's output for a sample depends only on its input, so the gained input of the
    // whole chunk is convolved in one call before the rest of the chain runs sample by sample.
    for (int j = 0; j < count; ++j)
    {
        const auto g = input_gain.advanced();
        const StereoSample s { finite_or_silence (left[j]) * g, finite_or_silence (right[j]) * g };
        input_feed.push ((float) s.left);
        dry[(size_t) j] = s;
    }

    engine.process (dry.data(), wet.data(), count);

    for (int j = 0; j < count; ++j)
    {
        const auto s = dry[(size_t) j];
        const auto d = pre_delay.processed (wet[(size_t) j]);
        const auto m = (double) mix.advanced();
        StereoSample y { s.left + m * (d.left - s.left), s.right + m * (d.right - s.right) };
        y = low_cut.processed (y).high_pass;
        y = high_cut.processed (y).low_pass;
        const auto r = drive.advanced();
        const StereoSample z { y.left + r * (std::tanh (5.0 * y.left) - y.left),
                               y.right + r * (std::tanh (5.0 * y.right) - y.right) };
        const auto o = output_gain.advanced();
        const StereoSample f { z.left * o, z.right * o };
        output_feed.push ((float) f.left);
        left[j] = (float) f.left;
        right[j] = (float) f.right;
    }
}

void SignalChain::feed_bypassed (const juce::AudioBuffer<float>& buffer, FFT& input_feed, FFT& output_feed) noexcept
{
    if (buffer.getNumChannels() <= 0)
        return;
    const auto* channel = buffer.getReadPointer (0);
    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        input_feed.push (channel[j]);
        output_feed.push (channel[j]);
    }
}
