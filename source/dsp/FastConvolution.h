#pragma once

#include "StereoSample.h"

#include <cstddef>
#include <vector>

// Zero-latency stereo convolution with a recorded room response.
//
// The response is kept as decoded (44.1 kHz reference rate) and derived for the host rate and
// the Size setting; the derived response h sounds as g * h[t] with g = 0.05 / (0.015 * size).
//
// Threads: `processed`, `process`, `reset` and the unforced `stretch` belong to the audio thread
// and never block, allocate or derive kernels. `prepare` comes from the control thread while
// processing is stopped; `load_ir` and forced `stretch` calls come from any other thread.
class FastConvolution
{
public:
    FastConvolution();
    ~FastConvolution();

    FastConvolution (const FastConvolution&) = delete;
    FastConvolution& operator= (const FastConvolution&) = delete;

    // Control thread, processing stopped: puts the host rate in force and derives the kernels
    // for it before returning.
    void prepare (double sample_rate, int maximum_block_size);

    // Decodes WAV bytes (owned by the caller) and derives and publishes kernels from them.
    // Returns false, changing nothing, when the bytes are not a WAV file JUCE can read.
    bool load_ir (const void* data, size_t num_bytes);

    // Derives the kernels for a Size percentage (base: the Size at which the response keeps its
    // recorded length; always 100). Unforced calls are counted and take a changed Size up on
    // every 50th call only.
    void stretch (double base, double size, bool force);

    StereoSample processed (StereoSample input) noexcept;
    void process (const StereoSample* input, StereoSample* output, int count) noexcept;

    // Clears the signal held by the FFT partitions; the direct head keeps its history.
    void reset() noexcept;

    double get_sample_rate() const noexcept { return sample_rate; }
    double get_size() const noexcept { return size; }

    static std::vector<float> resample (const std::vector<float>& input, double base, double factor);

private:
    double sample_rate = 44100.0;
    double size = 100.0;
    int stretch_calls = 0;
};
