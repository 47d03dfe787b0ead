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
    applied_valid = false;

    const auto chunk = (size_t) juce::jmax (default_chunk, maximum_block_size);
    dry.assign (chunk, {});
    wet.assign (chunk, {});
    glide.assign (chunk, 0.0);
    glide_float.assign (chunk, 0.0f);
    feed.assign (chunk, 0.0f);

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

    // Every block tells the engine the Size: it counts the calls to pace its derivations.
    engine.stretch (100.0, size_of (s.size_percent), false);

    if (applied_valid && s.input_db == applied.input_db && s.output_db == applied.output_db
        && s.pre_delay == applied.pre_delay && s.mix_percent == applied.mix_percent && s.high_cut == applied.high_cut
        && s.low_cut == applied.low_cut && s.drive_percent == applied.drive_percent)
        return;
    applied = s;
    applied_valid = true;

    input_gain.target = (double) decibels_to_gain (s.input_db);
    output_gain.target = (double) decibels_to_gain (s.output_db);
    pre_delay.time.target = (host_rate * 0.001f) * (std::exp (5.7071104f * s.pre_delay) - 1.0f);
    mix.target = s.mix_percent * 0.01f;
    high_cut.cutoff.target = (double) ((1.0f - s.high_cut) * 1000.0f + (1.0f - std::exp (3.0f * s.high_cut)) * -20000.0f / 19.085537f);
    low_cut.cutoff.target = (double) ((1.0f - s.low_cut) * 20.0f + (1.0f - std::exp (3.0f * s.low_cut)) * -300.0f / 19.085537f);
    drive.target = (double) s.drive_percent * 0.01;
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
    // whole chunk is convolved in one call; then each stage runs over the chunk in turn.
    take_input (left, right, count, input_feed);
    engine.process (dry.data(), wet.data(), count);
    pre_delay.process (wet.data(), wet.data(), count);
    mix_dry_and_wet (count);
    cut_both_ends (low_cut, high_cut, wet.data(), count);
    saturate (count);

    if (! give_output (left, right, count)) [[unlikely]]
        start_again_from_silence (left, right, count);

    if (! output_feed.is_full())
        output_feed.push (left, count);
}

void SignalChain::take_input (const float* left, const float* right, int count, FFT& input_feed) noexcept
{
    auto* x = dry.data();
    if (input_gain.is_still())
    {
        const auto g = input_gain.current;
        for (int j = 0; j < count; ++j)
            x[j] = { sane_input (left[j]) * g, sane_input (right[j]) * g };
    }
    else
    {
        input_gain.advance_into (glide.data(), count);
        for (int j = 0; j < count; ++j)
            x[j] = { sane_input (left[j]) * glide[(size_t) j], sane_input (right[j]) * glide[(size_t) j] };
    }

    if (input_feed.is_full())
        return;
    for (int j = 0; j < count; ++j)
        feed[(size_t) j] = (float) x[j].left;
    input_feed.push (feed.data(), count);
}

void SignalChain::mix_dry_and_wet (int count) noexcept
{
    const auto* s = dry.data();
    auto* d = wet.data();
    if (mix.is_still())
    {
        const auto m = (double) mix.current;
        for (int j = 0; j < count; ++j)
            d[j] = { s[j].left + m * (d[j].left - s[j].left), s[j].right + m * (d[j].right - s[j].right) };
        return;
    }
    mix.advance_into (glide_float.data(), count);
    for (int j = 0; j < count; ++j)
    {
        const auto m = (double) glide_float[(size_t) j];
        d[j] = { s[j].left + m * (d[j].left - s[j].left), s[j].right + m * (d[j].right - s[j].right) };
    }
}

void SignalChain::saturate (int count) noexcept
{
    // At rest at 0 (or a rounding step from it, which moves no output sample) Drive does
    // nothing.
    if (drive.is_still() && std::abs (drive.current) < 1.0e-30)
        return;
    drive.advance_into (glide.data(), count);
    auto* y = wet.data();
    for (int j = 0; j < count; ++j)
    {
        const auto r = glide[(size_t) j];
        y[j] = { y[j].left + r * (std::tanh (5.0 * y[j].left) - y[j].left),
                 y[j].right + r * (std::tanh (5.0 * y[j].right) - y[j].right) };
    }
}

bool SignalChain::give_output (float* left, float* right, int count) noexcept
{
    const auto* z = wet.data();
    bool all_finite = true;
    if (output_gain.is_still())
    {
        const auto o = output_gain.current;
        for (int j = 0; j < count; ++j)
        {
            const StereoSample f { z[j].left * o, z[j].right * o };
            all_finite &= std::isfinite (f.left) & std::isfinite (f.right);
            left[j] = (float) f.left;
            right[j] = (float) f.right;
        }
        return all_finite;
    }
    output_gain.advance_into (glide.data(), count);
    for (int j = 0; j < count; ++j)
    {
        const auto o = glide[(size_t) j];
        const StereoSample f { z[j].left * o, z[j].right * o };
        all_finite &= std::isfinite (f.left) & std::isfinite (f.right);
        left[j] = (float) f.left;
        right[j] = (float) f.right;
    }
    return all_finite;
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
    input_feed.push (channel, buffer.getNumSamples());
    output_feed.push (channel, buffer.getNumSamples());
}
