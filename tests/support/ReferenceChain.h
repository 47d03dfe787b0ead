#pragma once

// The signal chain as it was before it learned to skip the work a still, transparent setting
// needs: every stage per sample, in double, with per-sample smoothers and JUCE's delay line.
// Kept verbatim as the reference the chain is compared against (tests) and measured against
// (bench). Not used by the plug-in.

#include "AnalysisFeed.h"
#include "FastConvolution.h"
#include "SignalChain.h"
#include "StereoSample.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace reference_chain
{
// One-pole smoother: each advance moves `current` by `coefficient` times the distance to
// `target`. The coefficient is per sample and does not depend on the sample rate.
// Audio thread only; `target` is written once per block.
//
// A value that is not a number would stay in `current` for good; it is replaced by the target
// (or 0 when the target is not a number either) as soon as it appears.
template <typename T>
struct Smoother
{
    T current = 0;
    T target = 0;
    T coefficient = T (0.2);

    T advanced() noexcept
    {
        current = (target - current) * coefficient + current;
        if (! std::isfinite (current)) [[unlikely]]
            current = std::isfinite (target) ? target : T (0);
        return current;
    }
};

// Two-pole state-variable filter (topology-preserving, trapezoidal) with Butterworth damping.
// Gives the high-pass and the low-pass of the same section; the cutoff glides through its
// smoother. Audio thread only.
struct CutFilter
{
    struct Outputs
    {
        StereoSample high_pass;
        StereoSample low_pass;
    };

    static constexpr double damping = 1.414213562373095;
    static constexpr double pi = 3.141592653589793;

    // The highest cutoff used, as a share of the sample rate. Above half the rate the
    // prewarped gain turns negative and the section becomes unstable; settings that would
    // reach it (High Cut at 20 kHz with a 22.05 kHz host, say) are held just below.
    static constexpr double highest_cutoff_ratio = 0.49;

    double rate = 44100.0;
    Smoother<double> cutoff;
    StereoSample s1;
    StereoSample s2;

    Outputs processed (StereoSample x) noexcept
    {
        const auto fc = std::min (cutoff.advanced(), highest_cutoff_ratio * rate);
        const auto g = std::tan (fc * pi / rate);
        const auto denominator = g * g + (g * damping + 1.0);

        Outputs out;
        run_channel (x.left, s1.left, s2.left, g, denominator, out.high_pass.left, out.low_pass.left);
        run_channel (x.right, s1.right, s2.right, g, denominator, out.high_pass.right, out.low_pass.right);
        // A value that is not a number would circulate in the state for good: the section
        // starts again from silence instead.
        if (! std::isfinite (s1.left + s2.left + s1.right + s2.right)) [[unlikely]]
        {
            reset_state();
            return {};
        }
        return out;
    }

    void reset_state() noexcept
    {
        s1 = {};
        s2 = {};
    }

private:
    static void run_channel (double x, double& s1, double& s2, double g, double denominator, double& hp_out, double& lp_out) noexcept
    {
        const auto hp = ((x - (g + damping) * s1) - s2) / denominator;
        const auto a = g * hp;
        const auto bp = s1 + a;
        const auto b = g * bp;
        const auto lp = s2 + b;
        s1 = bp + a;
        s2 = lp + b;
        hp_out = hp;
        lp_out = lp;
    }
};

// Stereo delay line with a smoothed, fractional delay time in samples (Thiran all-pass
// interpolation). Used as the pre-delay of the wet signal. `prepare` and `clear` come from the
// control thread while processing is stopped; `processed` runs on the audio thread.
template <typename T>
struct Delay
{
    static constexpr int capacity = 100000;

    Smoother<T> time;
    juce::dsp::DelayLine<T, juce::dsp::DelayLineInterpolationTypes::Thiran> line { capacity };

    void prepare (double sample_rate, int maximum_block_size)
    {
        line.prepare ({ sample_rate, (juce::uint32) juce::jmax (1, maximum_block_size), 2 });
    }

    void clear() noexcept { line.reset(); }

    // A sample that is not a number goes in as silence: it would otherwise come out again and
    // stay in the all-pass interpolator's state.
    StereoSample processed (StereoSample x) noexcept
    {
        line.pushSample (0, std::isfinite (x.left) ? (T) x.left : T (0));
        line.pushSample (1, std::isfinite (x.right) ? (T) x.right : T (0));
        const auto d = juce::jlimit ((T) 0, (T) capacity, time.advanced());
        const auto left = line.popSample (0, d, true);
        const auto right = line.popSample (1, d, true);
        return { (double) left, (double) right };
    }
};


// What LOFTMERE does to every sample: input gain, convolution with the room response,
// pre-delay of the wet signal, dry/wet mix, Low Cut and High Cut sections, drive and output
// gain. Controls reach the audio through per-sample smoothers.
//
// Threads: `prepare` and `release` come from the control thread while processing is stopped;
// `update`, `process` and `feed_bypassed` run on the audio thread and never allocate or lock.
class ReferenceChain
{
public:
    // Puts the host rate and the controls' current values in force before the first block.
    void prepare (double sample_rate, int maximum_block_size, const ChainSettings& settings);

    // The Size percentage (20 .. 200) a Size control value (0 .. 100) stands for.
    static double size_of (float size_control) noexcept { return (double) size_control * 1.8 + 20.0; }
    void release() noexcept;

    // Sets the smoothers' targets from the controls and hands the Size to the engine.
    // Called once at the start of every block.
    void update (const ChainSettings& settings) noexcept;

    // Processes the first channel (left) and the channel at `right_channel` in place; in a
    // mono layout both are channel 0. Publishes the left input and output for the spectra.
    void process (juce::AudioBuffer<float>& buffer, int right_channel, FFT& input_feed, FFT& output_feed) noexcept;

    // While the host bypasses: the audio stays untouched, both feeds get the raw channel 0.
    static void feed_bypassed (const juce::AudioBuffer<float>& buffer, FFT& input_feed, FFT& output_feed) noexcept;

    FastConvolution engine;

private:
    void process_chunk (float* left, float* right, int count, FFT& input_feed, FFT& output_feed) noexcept;
    void start_again_from_silence (float* left, float* right, int count) noexcept;

    Smoother<double> input_gain;
    Smoother<double> output_gain;
    CutFilter high_cut;
    CutFilter low_cut;
    Smoother<double> drive;
    Smoother<float> mix;
    float host_rate = 44100.0f;
    Delay<float> pre_delay;

    // Scratch for one chunk of gained input and its convolution, sized by `prepare`.
    std::vector<StereoSample> dry;
    std::vector<StereoSample> wet;
};
} // namespace reference_chain
