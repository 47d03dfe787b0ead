#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// Analysis record for one spectrum display: a lock-free single-producer, single-consumer
// sample queue (the audio thread writes, the display reads on the message thread), the
// 8192-point transform the reader uses and the rate of the queued samples.
class FFT
{
public:
    static constexpr int order = 13;
    static constexpr int capacity = 1 << order;

    FFT();

    // Audio thread: queues one sample, or drops it when the queue is full. Wait-free.
    void push (float sample) noexcept;

    // Audio thread: queues `count` samples, or as many of the first ones as there is room
    // for. Wait-free; with the queue full (nobody reading) it costs one look at the reader's
    // position.
    void push (const float* samples, int count) noexcept;

    // Reader: takes the oldest queued sample; false when the queue is empty.
    bool pull (float& sample) noexcept;

    int num_queued() const noexcept { return fifo.getNumReady(); }

    // Whether nothing more fits until the reader takes some (no window reads, say).
    bool is_full() const noexcept { return fifo.getFreeSpace() == 0; }

    // Written by the control thread when the host rate changes, read by the display.
    void set_sample_rate (float rate) noexcept { sample_rate.store (rate, std::memory_order_relaxed); }
    float get_sample_rate() const noexcept { return sample_rate.load (std::memory_order_relaxed); }

    // The reader's transform (8192 points); only the reader may use it.
    juce::dsp::FFT& transform() noexcept { return fft; }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<float, capacity> samples {};
    juce::dsp::FFT fft { order };
    std::atomic<float> sample_rate { 44100.0f };
};

namespace FFTSpecs
{
// The normalised 8192-point Blackman-Harris window the display applies before its transform.
extern const juce::dsp::WindowingFunction<float> window;
} // namespace FFTSpecs
