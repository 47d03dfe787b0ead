#pragma once

#include "AnalysisFeed.h"
#include "CutFilter.h"
#include "Delay.h"
#include "FastConvolution.h"
#include "Smoother.h"
#include "StereoSample.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The eight control values, each in its parameter's own range.
struct ChainSettings
{
    float input_db = 0.0f;
    float mix_percent = 25.0f;
    float size_percent = 50.0f;
    float pre_delay = 0.0f;
    float low_cut = 0.0f;
    float high_cut = 1.0f;
    float drive_percent = 0.0f;
    float output_db = 0.0f;
};

// What LOFTMERE does to every sample: input gain, convolution with the room response,
// pre-delay of the wet signal, dry/wet mix, Low Cut and High Cut sections, drive and output
// gain. Controls reach the audio through per-sample smoothers.
//
// The chain works a block at a time, stage by stage, and does only the work a setting needs:
// a control that has come to rest is a constant for the whole block, Drive at 0 skips the
// saturation, the cut sections run with fixed coefficients on both channels at once, a
// pre-delay on a whole number of samples is a copy, and a spectrum queue that nobody empties
// costs nothing. While a control glides each stage steps through it sample by sample; both
// ways give the same output. The cut sections always run: even at their ends
// (20 Hz, 20 kHz) they shape the sound, the Low Cut taking away what lies below 20 Hz and the
// High Cut being 3 dB down at 20 kHz, so leaving them out would change the output.
//
// Threads: `prepare` and `release` come from the control thread while processing is stopped;
// `update`, `process` and `feed_bypassed` run on the audio thread and never allocate or lock.
class SignalChain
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
    void take_input (const float* left, const float* right, int count, FFT& input_feed) noexcept;
    void mix_dry_and_wet (int count) noexcept;
    void saturate (int count) noexcept;
    bool give_output (float* left, float* right, int count) noexcept;

    Smoother<double> input_gain;
    Smoother<double> output_gain;
    CutFilter high_cut;
    CutFilter low_cut;
    Smoother<double> drive;
    Smoother<float> mix;
    float host_rate = 44100.0f;
    Delay<float> pre_delay;

    // The controls' values behind the smoothers' targets, so a block whose controls did not
    // change skips working them out again.
    ChainSettings applied;
    bool applied_valid = false;

    // Scratch for one chunk, sized by `prepare`: the gained input, its convolution (which then
    // becomes the chain's output as the stages run on it), the values of a gliding control and
    // the left samples for a spectrum.
    std::vector<StereoSample> dry;
    std::vector<StereoSample> wet;
    std::vector<double> glide;
    std::vector<float> glide_float;
    std::vector<float> feed;
};
