// The tails' noise: the coherence of two omnidirectional capsules in a diffuse field, a white
// spectrum, and that coherence held over the short decaying stretch a tail is measured on.

#include "DiffuseField.h"
#include "Fft.h"
#include "RoomDescriptions.h"
#include "TailStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace loftmere::rooms;

namespace
{
struct KnownCoherence
{
    double frequency;
    double coherence;
};

class DiffuseCoherence : public testing::TestWithParam<KnownCoherence>
{
};

TEST_P (DiffuseCoherence, HasTheKnownValue)
{
    EXPECT_NEAR (diffuse_coherence (GetParam().frequency), GetParam().coherence, 0.005);
}

// sin(kd)/(kd) for d = 0.2 m, c = 343 m/s: 1 at 0 Hz, zeros where d holds half a wavelength and
// a whole one, and its values at the octave centres.
INSTANTIATE_TEST_SUITE_P (Frequencies,
                          DiffuseCoherence,
                          testing::Values (KnownCoherence{0.0, 1.0},
                                           KnownCoherence{343.0 / (2.0 * 0.2), 0.0},
                                           KnownCoherence{343.0 / 0.2, 0.0},
                                           KnownCoherence{125.0, 0.965},
                                           KnownCoherence{250.0, 0.866},
                                           KnownCoherence{500.0, 0.527},
                                           KnownCoherence{1000.0, -0.136}));

TEST (DiffuseNoise, IsWhiteWithTheDiffuseFieldsCoherenceAndTheSameOnEveryCall)
{
    constexpr int length = 4 * 44100;
    const auto noise = diffuse_noise (11u, length, 19);
    EXPECT_EQ (noise, diffuse_noise (11u, length, 19));

    const auto coherence = band_coherence (noise[0], noise[1], 0);
    for (std::size_t b = 0; b < coherence_band_count; ++b)
        EXPECT_NEAR (coherence[b], diffuse_coherence (band_centres[b]), 0.08) << band_centres[b] << " Hz";

    // Unit-variance white noise in each channel: every octave band holds its width's share of
    // the power.
    const Fft fft (19);
    for (const auto& channel : noise)
    {
        std::vector<std::complex<double>> spectrum (channel.begin(), channel.end());
        spectrum.resize ((std::size_t)fft.size());
        fft.forward (spectrum);
        double power = 0.0;
        for (auto v : channel)
            power += v * v;
        EXPECT_NEAR (power / length, 1.0, 0.02);
        for (auto centre : band_centres)
        {
            double band = 0.0;
            for (std::size_t k = 1; k < spectrum.size() / 2; ++k)
            {
                const auto f = sample_rate * (double)k / fft.size();
                if (f >= centre / std::numbers::sqrt2 && f < centre * std::numbers::sqrt2)
                    band += 2.0 * std::norm (spectrum[k]);
            }
            const auto share = centre / std::numbers::sqrt2 / (0.5 * sample_rate);
            EXPECT_NEAR (band / fft.size() / length / share, 1.0, 0.1) << centre << " Hz";
        }
    }
}

// Over a second of noise decaying at these reverberation times, as a tail does, measured from its
// start like a response's tail: the decay leaves few independent stretches, yet the coherence
// stays close to the diffuse field's.
class DecayingDiffuseNoise : public testing::TestWithParam<double>
{
};

TEST_P (DecayingDiffuseNoise, KeepsTheDiffuseFieldsCoherence)
{
    constexpr int length = 44100;
    auto noise = diffuse_noise (13u, length, 17);
    const auto rate = 3.0 * std::numbers::ln10 / GetParam();
    for (auto& channel : noise)
        for (std::size_t i = 0; i < channel.size(); ++i)
            channel[i] *= std::exp (-rate * (double)i / sample_rate);

    const auto coherence = band_coherence (noise[0], noise[1], 0);
    for (std::size_t b = 0; b < coherence_band_count; ++b)
        EXPECT_NEAR (coherence[b], diffuse_coherence (band_centres[b]), 0.12) << band_centres[b] << " Hz";
}

INSTANTIATE_TEST_SUITE_P (ReverberationTimes, DecayingDiffuseNoise, testing::Values (0.3, 0.5, 0.8));
} // namespace
