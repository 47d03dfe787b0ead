/*
 * Turns bins and magnitudes into pixel positions without keeping state, a bin going through its
 * frequency to x and a magnitude through decibels to y.
 */
#include "SpectrumMapping.h"

#include <algorithm>
#include <cmath>

namespace SpectrumMapping
{
float frequency_of_bin (int bin, float sample_rate)
{
    return (float)bin * sample_rate * (1.0f / (float)transform_size);
}

float x_of_frequency (float frequency, float width)
{
    // At 20 kHz the logarithm's argument is 2001, and ln 2001 is 7.6014, so the result is `width`.
    return std::log ((frequency - lowest_frequency) / 19990.0f * 2000.0f + 1.0f) / 7.6014023f * width;
}

float level_of_magnitude (float magnitude)
{
    const auto m = magnitude / (float)transform_size;
    if (!(m > 0.0f))
        return floor_db;
    return std::max (floor_db, 20.0f * std::log10 (m));
}

float y_of_level (float level_db, float height)
{
    return height + (std::clamp (level_db, bottom_db, 0.0f) - bottom_db) * (-height) / -bottom_db;
}

int last_drawn_bin (float sample_rate)
{
    if (!(sample_rate > 0.0f))
        return 0;
    int last = transform_size / 2;
    // At 48 kHz bins are 5.86 Hz apart, so the walk down from 4096 stops at 3413.
    while (last > 0 && frequency_of_bin (last, sample_rate) >= highest_frequency)
        --last;
    return last;
}
} // namespace SpectrumMapping
