// The tail measures against signals whose answer is known in closed form: mixtures of two
// noises, a delayed copy, and signals whose share of samples beyond one standard deviation
// follows from their shape.

#include "TailStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

using namespace loftmere::rooms;

namespace
{
std::vector<double> white_noise (unsigned seed, double seconds)
{
    std::mt19937 generator (seed);
    std::normal_distribution<double> normal;
    std::vector<double> x ((std::size_t) (seconds * sample_rate));
    for (auto& v : x)
        v = normal (generator);
    return x;
}

double band_edge_below (std::size_t b) { return band_centres[b] / std::numbers::sqrt2; }
double band_edge_above (std::size_t b) { return band_centres[b] * std::numbers::sqrt2; }

// Right = g left + sqrt (1 - g^2) other: coherence g at every frequency.
class NoiseMixture : public testing::TestWithParam<double>
{
};

TEST_P (NoiseMixture, HasItsMixingCoherenceInEveryBand)
{
    const auto g = GetParam();
    const auto left = white_noise (1u, 16.0), other = white_noise (2u, 16.0);
    std::vector<double> right (left.size());
    for (std::size_t i = 0; i < right.size(); ++i)
        right[i] = g * left[i] + std::sqrt (1.0 - g * g) * other[i];

    const auto coherence = band_coherence (left, right, 0);
    for (std::size_t b = 0; b < coherence_band_count; ++b)
        EXPECT_NEAR (coherence[b], g, 0.05) << band_centres[b] << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Coherences, NoiseMixture, testing::Values (1.0, 0.6, 0.0, -0.5, -1.0));

TEST (BandCoherence, OfADelayedCopyIsTheBandsMeanCosineOfTheDelay)
{
    constexpr int delay = 10; // samples
    const auto left = white_noise (3u, 8.0);
    std::vector<double> right (left.size(), 0.0);
    std::copy (left.begin(), left.end() - delay, right.begin() + delay);

    // The mean of cos (2 pi f delay / fs) over the band, for a flat spectrum.
    const auto coherence = band_coherence (left, right, 0);
    for (std::size_t b = 0; b < coherence_band_count; ++b)
    {
        const auto w = 2.0 * std::numbers::pi * delay / sample_rate;
        const auto expected = (std::sin (w * band_edge_above (b)) - std::sin (w * band_edge_below (b))) /
                              (w * (band_edge_above (b) - band_edge_below (b)));
        EXPECT_NEAR (coherence[b], expected, 0.03) << band_centres[b] << " Hz";
    }
}

TEST (BandCoherence, MeasuresOnlyFromItsStart)
{
    // Alike for the first two seconds, independent after them.
    auto left = white_noise (4u, 6.0), right = white_noise (5u, 6.0);
    const auto start = (std::size_t) (2.0 * sample_rate);
    std::copy (left.begin(), left.begin() + (long)start, right.begin());

    const auto whole = band_coherence (left, right, 0), after = band_coherence (left, right, start);
    for (std::size_t b = 0; b < coherence_band_count; ++b)
    {
        EXPECT_NEAR (whole[b], 1.0 / 3.0, 0.1) << band_centres[b] << " Hz";
        EXPECT_NEAR (after[b], 0.0, 0.1) << band_centres[b] << " Hz";
    }
}

TEST (BandCoherence, IsZeroWhereAChannelIsSilent)
{
    const auto left = white_noise (6u, 1.0);
    const std::vector<double> silent (left.size(), 0.0);
    for (auto c : band_coherence (left, silent, 0))
        EXPECT_EQ (c, 0.0);
}

// A signal and the echo density it must have: the share of samples beyond one standard
// deviation over the share Gaussian noise has, erfc (1 / sqrt 2).
struct Density
{
    const char* name;
    std::function<double (std::size_t, std::mt19937&)> sample;
    double expected;
    double tolerance;
};

void PrintTo (const Density& d, std::ostream* out) { *out << d.name; }

class EchoDensity : public testing::TestWithParam<Density>
{
};

TEST_P (EchoDensity, IsTheShareBeyondOneDeviationOverGaussianNoisesShare)
{
    std::mt19937 generator (7u);
    std::vector<double> x ((std::size_t)sample_rate);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = GetParam().sample (i, generator);

    // One window wobbles with the noise in it; the mean of many, apart, does not.
    double sum = 0.0;
    int windows = 0;
    for (auto centre = (std::size_t)echo_density_window; centre + echo_density_window < x.size();
         centre += echo_density_window)
    {
        sum += echo_density (x, centre);
        ++windows;
    }
    EXPECT_NEAR (sum / windows, GetParam().expected, GetParam().tolerance);
}

const double gaussian_share = std::erfc (1.0 / std::numbers::sqrt2);

const Density densities[] = {
    {"GaussianNoise", [] (std::size_t, std::mt19937& g) { return std::normal_distribution<double>() (g); }, 1.0, 0.03},
    // |sin| passes its RMS, 1 / sqrt 2, for half of every period.
    {"Sine", [] (std::size_t i, std::mt19937&) { return std::sin (0.3 * (double)i); }, 0.5 / gaussian_share, 0.03},
    // Equal clicks one sample in 20: each is beyond the deviation, sqrt (1 / 20).
    {"SparseClicks",
     [] (std::size_t i, std::mt19937&) { return i % 20 == 0 ? 1.0 : 0.0; },
     0.05 / gaussian_share,
     0.01},
    // Every sample is exactly one deviation from zero, none beyond it.
    {"SquareWave", [] (std::size_t i, std::mt19937&) { return (i / 50) % 2 == 0 ? 1.0 : -1.0; }, 0.0, 1e-12},
    {"Silence", [] (std::size_t, std::mt19937&) { return 0.0; }, 0.0, 1e-12},
};

INSTANTIATE_TEST_SUITE_P (Signals,
                          EchoDensity,
                          testing::ValuesIn (densities),
                          [] (const testing::TestParamInfo<Density>& param_info)
                          { return std::string (param_info.param.name); });
} // namespace
