/*
 * Each tick drains the feed into a history, windows and transforms it, and builds the outline;
 * each paint turns the magnitudes into points and smooths them. The outline therefore comes from
 * the points of the latest paint before the tick, and how fast the curve falls depends on how
 * often it is painted.
 */
#include "Spectrum.h"
#include "SpectrumMapping.h"

namespace
{
constexpr float smoothing = 0.2f;
constexpr float initial_height = 148.0f;
} // namespace

Spectrum::Spectrum (FFT& record)
    : feed (record), points ((size_t)FFT::capacity, {0.0f, initial_height}),
      smoothed_points ((size_t)FFT::capacity, {0.0f, initial_height})
{
    startTimerHz (60);
}

Spectrum::~Spectrum() { stopTimer(); }

void Spectrum::timerCallback()
{
    int read = 0;
    float sample = 0.0f;
    while (feed.pull (sample))
    {
        // Newest first; one push and one pop keep the length at buffer_size, so the copy below
        // fills fft_data exactly.
        history.push_front (sample);
        history.pop_back();
        ++read;
    }

    std::copy (history.begin(), history.end(), fft_data.begin());

    // Without new samples the same history is analysed again for ten ticks; from the eleventh on,
    // zeros let the curve fall.
    if (read > 0)
        idle_ticks = 0;
    else if (idle_ticks++ >= idle_limit)
        std::fill (fft_data.begin(), fft_data.end(), 0.0f);

    FFTSpecs::window.multiplyWithWindowingTable (fft_data.data(), (size_t)FFT::capacity);
    feed.transform().performFrequencyOnlyForwardTransform (fft_data.data(), false);

    path.clear();
    if (!points.empty())
    {
        path.startNewSubPath (0.0f, points.front().y);
        for (size_t j = 1; j < points.size(); ++j)
            path.lineTo (smoothed_points[j]);
    }
    repaint();
}

void Spectrum::build_path()
{
    const auto width = (float)getWidth();
    const auto height = (float)getHeight();
    const auto rate = feed.get_sample_rate();
    const auto last_bin = SpectrumMapping::last_drawn_bin (rate);

    points.clear();
    for (int j = 0; j <= last_bin; ++j)
    {
        // Bin 0 (DC) has no place on the logarithmic axis: it starts the curve at the left edge.
        auto x = SpectrumMapping::x_of_frequency (SpectrumMapping::frequency_of_bin (j, rate), width);
        if (!std::isfinite (x))
            x = 0.0f;
        const auto y = SpectrumMapping::y_of_level (SpectrumMapping::level_of_magnitude (fft_data[(size_t)j]), height);
        points.emplace_back (x, y);

        auto& smoothed = smoothed_points[(size_t)j];
        smoothed.x = x;
        // y grows downwards, so a smaller y is a louder level and is taken at once; falling from
        // 50 towards 100 moves to 60.
        smoothed.y = y < smoothed.y ? y : smoothed.y + (y - smoothed.y) * smoothing;
    }
}

void Spectrum::paint (juce::Graphics& g)
{
    build_path();
    if (path.isEmpty())
        return;
    auto area = path;
    area.lineTo ((float)getWidth(), (float)getHeight());
    area.lineTo (0.0f, (float)getHeight());
    area.closeSubPath();
    g.setColour (colour);
    g.fillPath (area);
}
