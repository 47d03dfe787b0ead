#include "DiffuseField.h"

#include "Bands.h"
#include "Fft.h"
#include "RoomDescriptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>

namespace loftmere::rooms
{
namespace
{
using Spectrum = std::vector<std::complex<double>>;

// Octave bands from fc / sqrt 2 to fc sqrt 2, centres 1 kHz x 2^j; the lowest reaches down to
// 0 Hz and the highest up to half the sample rate.
constexpr int lowest_octave = -5, highest_octave = 4; // 31.25 Hz ... 16 kHz
// A band's envelope is smoothed over this many times the inverse of its bandwidth, and at
// least this long.
constexpr double steady_cycles = 3.0;
constexpr double shortest_steady_time = 0.005; // seconds

double octave_edge_below (int j) { return j == lowest_octave ? 0.0 : 1000.0 * std::exp2 (j - 0.5); }
double octave_edge_above (int j) { return j == highest_octave ? 0.5 * sample_rate : 1000.0 * std::exp2 (j + 0.5); }

std::vector<double> gaussian_noise (std::uint64_t seed, int length)
{
    std::mt19937_64 generator (seed);
    const auto uniform = [&generator] { return ((double)(generator() >> 11) + 0.5) / 9007199254740992.0; };
    std::vector<double> noise ((std::size_t)length);
    for (std::size_t i = 0; i < noise.size(); i += 2)
    {
        const auto radius = std::sqrt (-2.0 * std::log (uniform()));
        const auto angle = 2.0 * std::numbers::pi * uniform();
        noise[i] = radius * std::cos (angle);
        if (i + 1 < noise.size())
            noise[i + 1] = radius * std::sin (angle);
    }
    return noise;
}

Spectrum spectrum_of (const std::vector<double>& x, const Fft& fft)
{
    Spectrum s ((std::size_t)fft.size());
    std::copy (x.begin(), x.end(), s.begin());
    fft.forward (s);
    return s;
}

// The real signal of the first `length` samples of a one-sided spectrum (bins 0 ... n/2).
std::vector<double> signal_of (Spectrum s, int length, const Fft& fft)
{
    const auto n = s.size();
    for (std::size_t k = 1; k < n / 2; ++k)
        s[n - k] = std::conj (s[k]);
    fft.inverse (s);
    std::vector<double> x ((std::size_t)length);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = s[i].real();
    return x;
}

// Moving average over 2 half + 1 samples, shortened at the ends.
std::vector<double> moving_average (const std::vector<double>& x, int half)
{
    std::vector<double> sums (x.size() + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        sums[i + 1] = sums[i] + x[i];
    std::vector<double> y (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const auto from = i > (std::size_t)half ? i - (std::size_t)half : 0;
        const auto to = std::min (x.size(), i + (std::size_t)half + 1);
        y[i] = (sums[to] - sums[from]) / (double)(to - from);
    }
    return y;
}

std::vector<double> steady_noise (const std::vector<double>& noise, const Fft& fft)
{
    const auto n = (std::size_t)fft.size();
    const auto spectrum = spectrum_of (noise, fft);
    std::vector<double> steady (noise.size(), 0.0);
    for (int j = lowest_octave; j <= highest_octave; ++j)
    {
        const auto below = octave_edge_below (j), above = octave_edge_above (j);
        Spectrum band (n);
        double bins = 0.0; // over the whole two-sided spectrum
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            const auto f = sample_rate * (double)k / (double)n;
            if (f >= below && (f < above || k == n / 2))
            {
                band[k] = spectrum[k];
                bins += k == 0 || k == n / 2 ? 1.0 : 2.0;
            }
        }
        const auto x = signal_of (band, (int)noise.size(), fft);
        const auto white_power = bins / (double)n;

        // Two moving averages in a row: a triangular window of the smoothing time.
        const auto time = std::max (steady_cycles / (above - below), shortest_steady_time);
        const auto half = std::max (1, (int)std::lround (0.25 * time * sample_rate));
        std::vector<double> power (x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            power[i] = x[i] * x[i];
        power = moving_average (moving_average (power, half), half);
        std::vector<double> y (x.size(), 0.0);
        double total = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (power[i] > 0.0)
            {
                y[i] = x[i] / std::sqrt (power[i]);
                total += y[i] * y[i];
            }
        // Dividing by a local mean that holds each sample itself lowers the power a little;
        // the band gets white noise's power back as a whole.
        const auto gain = total > 0.0 ? std::sqrt (white_power * (double)x.size() / total) : 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            steady[i] += gain * y[i];
    }
    return steady;
}
} // namespace

double diffuse_coherence (double frequency)
{
    const auto kd = 2.0 * std::numbers::pi * frequency / speed_of_sound * capsule_spacing;
    return std::abs (kd) < 1e-9 ? 1.0 : std::sin (kd) / kd;
}

double tail_coherence (double frequency)
{
    constexpr double first_minimum_kd = 4.493409457909064; // tan x = x
    const auto first_minimum = first_minimum_kd * speed_of_sound / (2.0 * std::numbers::pi * capsule_spacing);
    if (frequency <= first_minimum)
        return diffuse_coherence (frequency);

    const std::array<double, 4> knots{first_minimum, 2000.0, 4000.0, 8000.0};
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (frequency < knots[i])
        {
            const auto t = std::log2 (frequency / knots[i - 1]) / std::log2 (knots[i] / knots[i - 1]);
            return (1.0 - t) * diffuse_coherence (knots[i - 1]) + t * diffuse_coherence (knots[i]);
        }
    return diffuse_coherence (knots.back());
}

std::array<std::vector<double>, 2> diffuse_noise (std::uint64_t seed, int length, int order)
{
    const Fft fft (order);
    const auto n = (std::size_t)fft.size();
    if (length < 0 || 2 * (std::size_t)length > n)
        throw std::invalid_argument ("diffuse_noise: the transform must be at least twice the length");
    const auto common = spectrum_of (steady_noise (gaussian_noise (seed, length), fft), fft);
    const auto opposite = spectrum_of (steady_noise (gaussian_noise (seed + 1, length), fft), fft);

    Spectrum left (n), right (n);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        const auto g = tail_coherence (sample_rate * (double)k / (double)n);
        const auto a = std::sqrt (0.5 * (1.0 + g)), b = std::sqrt (0.5 * (1.0 - g));
        left[k] = a * common[k] + b * opposite[k];
        right[k] = a * common[k] - b * opposite[k];
    }
    return {signal_of (std::move (left), length, fft), signal_of (std::move (right), length, fft)};
}
} // namespace loftmere::rooms
