#pragma once

#include "AnalysisFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <vector>

// A live magnitude spectrum of one analysis record, drawn as a filled curve: falling levels
// are smoothed, rising ones shown at once. Reads its record on a 60 Hz timer.
// Message thread only.
class Spectrum : public juce::Component, private juce::Timer
{
public:
    explicit Spectrum (FFT& feed);
    ~Spectrum() override;

    void paint (juce::Graphics&) override;

    juce::Colour colour{juce::Colour (238, 25, 6).withAlpha (0.7f)};

    // Exposed for tests: one timer tick, and the curves of the last paint.
    void tick() { timerCallback(); }
    const std::vector<juce::Point<float>>& smoothed_curve() const noexcept { return smoothed_points; }
    const std::vector<juce::Point<float>>& curve() const noexcept { return points; }
    const juce::Path& outline() const noexcept { return path; }

private:
    static constexpr int buffer_size = 2 * FFT::capacity;
    static constexpr int idle_limit = 10;

    void timerCallback() override;
    void build_path();

    juce::Path path;
    int idle_ticks = 0;
    std::vector<float> fft_data = std::vector<float> (buffer_size, 0.0f);
    std::deque<float> history = std::deque<float> (buffer_size, 0.0f);
    FFT& feed;
    std::vector<juce::Point<float>> points;
    std::vector<juce::Point<float>> smoothed_points;
};
