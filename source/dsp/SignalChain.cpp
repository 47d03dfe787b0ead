#include "SignalChain.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int default_chunk = 512;

float decibels_to_gain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

// A host can hand over NaN or infinity, or a finite sample so large (3e38, say) that the gains,
// the filters and the engine's transforms would overflow into infinity; either would leave the
// chain stuck. Not a number is taken as silence, and the signal is held within +-1e6 (120 dB
// above full scale), far beyond anything audible and far below anything that can overflow.
constexpr double largest_input = 1.0e6;

double sane_input (float x) noexcept
{
    return std::isfinite (x) ? juce::jlimit (-largest_input, largest_input, (double) x) : 0.0;
}

// A control value that is not a number (the parameters never hold one; this is the last guard)
// is taken as the control's default.
float finite_or (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

void SignalChain::prepare (double sample_rate, int maximum_block_size, const ChainSettings& settings)
{
    high_cut.rate = sample_rate;
    low_cut.rate = sample_rate;
    host_rate = (float) sample_rate;
    // The line holds the longest pre-delay at this rate, not more.
    const auto longest_pre_delay = (double) host_rate * 0.001 * (std::exp (5.7071104) - 1.0);
    pre_delay.prepare ((double) (float) sample_rate, maximum_block_size, (int) std::ceil (longest_pre_delay) + 2);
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

void SignalChain::update (const ChainSettings& settings) noexcept
{
    const ChainSettings defaults;
    ChainSettings s;
    s.input_db = finite_or (settings.input_db, defaults.input_db);
    s.output_db = finite_or (settings.output_db, defaults.output_db);
    s.pre_delay = finite_or (settings.pre_delay, defaults.pre_delay);
    s.mix_percent = finite_or (settings.mix_percent, defaults.mix_percent);
    s.high_cut = finite_or (settings.high_cut, defaults.high_cut);
    s.low_cut = finite_or (settings.low_cut, defaults.low_cut);
    s.drive_percent = finite_or (settings.drive_percent, defaults.drive_percent);
    s.size_percent = finite_or (settings.size_percent, defaults.size_percent);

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
        const StereoSample s { sane_input (left[j]) * g, sane_input (right[j]) * g };
        input_feed.push ((float) s.left);
        dry[(size_t) j] = s;
    }

    engine.process (dry.data(), wet.data(), count);

    bool all_finite = true;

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
        all_finite &= std::isfinite (f.left) & std::isfinite (f.right);
        output_feed.push ((float) f.left);
        left[j] = (float) f.left;
        right[j] = (float) f.right;
    }

    if (! all_finite) [[unlikely]]
        start_again_from_silence (left, right, count);
}

void SignalChain::start_again_from_silence (float* left, float* right, int count) noexcept
{
    // Nothing should get here, every part guards itself; if something still went wrong, this
    // chunk is silence and the chain starts again rather than sound wrong for good. Clearing
    // the engine and the pre-delay costs a few milliseconds, once.
    std::fill (left, left + count, 0.0f);
    std::fill (right, right + count, 0.0f);
    high_cut.reset_state();
    low_cut.reset_state();
    pre_delay.clear();
    engine.reset();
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
