// The spectrum display's mappings and its reading of an analysis record.

#include "Spectrum.h"
#include "SpectrumMapping.h"

#include <gtest/gtest.h>

#include <numbers>

// Checks how bins, frequencies and levels map to the display, then what the display draws from
// recorded samples. Display joins an FFT record to a Spectrum: samples go into the record, tick()
// takes up a new analysis or counts an idle turn, and paint() moves the smoothed curve. Tests
// therefore feed, tick and paint in that order before reading a curve.
TEST (SpectrumMapping, DrawsBinsBelow20kHzAndNeverPastHalfTheRate)
{
    struct Case
    {
        float rate;
        int last_bin;
    };
    // The bin is 20000 * 8192 / rate rounded down, at most 4096: 48000 Hz gives 3413.3 and so
    // 3413, while 22050 Hz would give 7430 and is capped.
    for (const auto& c : {Case{44100.0f, 3715},
                          Case{48000.0f, 3413},
                          Case{96000.0f, 1706},
                          Case{22050.0f, 4096},
                          Case{8000.0f, 4096},
                          Case{384000.0f, 426}})
        EXPECT_EQ (SpectrumMapping::last_drawn_bin (c.rate), c.last_bin) << c.rate;
}

TEST (SpectrumMapping, AxesSpanTenHertzToTwentyKilohertzAndMinus96To0dB)
{
    EXPECT_NEAR (SpectrumMapping::x_of_frequency (10.0f, 296.0f), 0.0f, 1e-4f);
    EXPECT_NEAR (SpectrumMapping::x_of_frequency (20000.0f, 296.0f), 296.0f, 1e-3f);
    // The frequency axis is logarithmic, so bin 1 at about 5.4 Hz lies left of the 10 Hz edge, at
    // a negative x.
    EXPECT_NEAR (
        SpectrumMapping::x_of_frequency (SpectrumMapping::frequency_of_bin (1, 44100.0f), 296.0f), -24.0f, 1.0f);
    EXPECT_EQ (SpectrumMapping::y_of_level (0.0f, 148.0f), 0.0f);
    EXPECT_EQ (SpectrumMapping::y_of_level (6.0f, 148.0f), 0.0f);
    EXPECT_EQ (SpectrumMapping::y_of_level (-96.0f, 148.0f), 148.0f);
    EXPECT_EQ (SpectrumMapping::y_of_level (-48.0f, 148.0f), 74.0f);
    // Zero has no logarithm; it gets a fixed level below the -96 dB edge.
    EXPECT_EQ (SpectrumMapping::level_of_magnitude (0.0f), -100.0f);
    EXPECT_NEAR (SpectrumMapping::level_of_magnitude (4096.0f), -6.0206f, 1e-3f);
}

namespace
{
struct Display
{
    Display()
    {
        record.set_sample_rate (48000.0f);
        spectrum.setBounds (0, 0, 296, 148);
    }

    void feed_sine (double frequency, int count)
    {
        // The phase runs on across calls, so feeding in pieces gives one unbroken sine.
        for (int i = 0; i < count; ++i)
            record.push ((float)std::sin (2.0 * std::numbers::pi * frequency * (phase++) / 48000.0));
    }

    void paint()
    {
        juce::Image canvas (juce::Image::ARGB, 296, 148, true);
        juce::Graphics g (canvas);
        spectrum.paint (g);
    }

    // Must stay ahead of `spectrum`, which is constructed from it.
    FFT record;
    Spectrum spectrum{record};
    long phase = 0;
};

// Turns the highest point back into decibels. y grows downwards, so the loudest point has the
// smallest y; 74 of 148 gives -48 dB.
float peak_level (const Spectrum& spectrum)
{
    float top = 148.0f;
    for (const auto& point : spectrum.curve())
        top = std::min (top, point.y);
    return -96.0f * top / 148.0f;
}
} // namespace

TEST (Spectrum, FullScaleSineOnABinPeaksNearMinusSixDecibels)
{
    Display display;
    // 585.9375 Hz, exactly bin 100, so the peak does not fall between two bins.
    display.feed_sine (100.0 * 48000.0 / 8192.0, 8191);
    display.spectrum.tick();
    display.paint();
    EXPECT_NEAR (peak_level (display.spectrum), -6.0f, 0.5f);
}

TEST (Spectrum, KeepsTheLastSpectrumForTenIdleTicksThenShowsSilence)
{
    Display display;
    display.feed_sine (1000.0, 8191);
    display.spectrum.tick();
    for (int idle = 1; idle <= 10; ++idle)
    {
        display.spectrum.tick();
        display.paint();
        EXPECT_GT (peak_level (display.spectrum), -20.0f) << idle;
    }
    // The eleventh tick without new samples drops the held spectrum.
    display.spectrum.tick();
    display.paint();
    for (const auto& point : display.spectrum.curve())
        ASSERT_EQ (point.y, 148.0f);
}

TEST (Spectrum, RisesAtOnceAndFallsByAFifthPerPaint)
{
    Display display;
    display.feed_sine (1000.0, 8191);
    display.spectrum.tick();
    display.paint();
    // 170.67 rounds to bin 171, the one nearest the sine.
    const auto bin = (size_t)std::lround (1000.0 * 8192.0 / 48000.0);
    const auto loud = display.spectrum.smoothed_curve()[bin].y;
    EXPECT_EQ (loud, display.spectrum.curve()[bin].y);

    // Silence from now on: each paint moves the smoothed point a fifth of the way down.
    for (int i = 0; i < 12; ++i)
        display.spectrum.tick();
    auto previous = loud;
    for (int paint = 0; paint < 5; ++paint)
    {
        display.paint();
        const auto now = display.spectrum.smoothed_curve()[bin].y;
        // For example, a point at 28 goes to 28 + 120 * 0.2 = 52, then to 52 + 96 * 0.2 = 71.2.
        EXPECT_NEAR (now, previous + (148.0f - previous) * 0.2f, 1e-3f);
        previous = now;
    }
}
