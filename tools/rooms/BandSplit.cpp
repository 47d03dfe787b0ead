/*
 * Filters signals by fixed weights per band on their spectrum. The constructor tabulates a weight
 * for each band and frequency bin; split applies the bands to one signal, and join applies each to
 * its own signal and adds the results. The weights are real, so they change level but not phase.
 * The output length must not exceed the transform size.
 */
#include "BandSplit.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace loftmere::rooms
{
namespace
{
// 1 below the crossover's lower edge, 0 above its upper edge, cos^2 on log2 frequency between.
double low_part (double frequency, double crossover)
{
    if (frequency <= 0.0)
        return 1.0;
    // At the crossover itself s is 0.5 and the result 0.5. The edges lie a quarter octave to
    // either side, at factors of about 0.84 and 1.19.
    const auto s = 2.0 * std::log2 (frequency / crossover) + 0.5; // 0 ... 1 over half an octave
    if (s <= 0.0)
        return 1.0;
    if (s >= 1.0)
        return 0.0;
    const auto c = std::cos (0.5 * std::numbers::pi * s);
    return c * c;
}

double measuring_chain (double frequency)
{
    // The fourth powers give second-order slopes, 12 dB per octave. At 30 Hz h is 1 and the
    // high-pass factor 0.707, which is -3 dB; at 0 Hz it is 0.
    const auto h = std::pow (frequency / 30.0, 4.0);
    const auto l = std::pow (frequency / 16000.0, 4.0);
    return std::sqrt (h / (1.0 + h)) / std::sqrt (1.0 + l);
}
} // namespace

BandSplit::BandSplit (int order) : fft (order)
{
    const auto bins = (std::size_t)fft.size() / 2 + 1;
    for (auto& w : weights)
        w.assign (bins, 0.0);

    for (std::size_t k = 0; k < bins; ++k)
    {
        const auto frequency = sample_rate * (double)k / fft.size();
        double below = 0.0; // the share of the bands under band b
        for (std::size_t b = 0; b < band_count; ++b)
        {
            // Each band gets what lies below its upper crossover minus what the lower bands
            // already took. The last band takes the rest up to 1, so the shares add up to exactly
            // the measuring chain in each bin.
            const auto upto = b + 1 < band_count ? low_part (frequency, band_centres[b] * std::sqrt (2.0)) : 1.0;
            weights[b][k] = (upto - below) * measuring_chain (frequency);
            below = upto;
        }
    }
}

std::vector<double> BandSplit::join (const std::array<std::vector<double>, band_count>& band_signals, int length) const
{
    const auto n = (std::size_t)fft.size();
    std::vector<std::complex<double>> sum (n);
    std::vector<std::complex<double>> work;
    for (std::size_t b = 0; b < band_count; ++b)
    {
        work.assign (n, {});
        for (std::size_t i = 0; i < band_signals[b].size() && i < n / 2; ++i)
            work[i] = band_signals[b][i];
        fft.forward (work);
        for (std::size_t k = 0; k <= n / 2; ++k)
            sum[k] += work[k] * weights[b][k];
    }
    // Only bins 0 to n/2 were weighted. The upper half must mirror them as conjugates, or the
    // inverse transform would not give a real signal.
    for (std::size_t k = 1; k < n / 2; ++k)
        sum[n - k] = std::conj (sum[k]);
    fft.inverse (sum);

    std::vector<double> out ((std::size_t)length);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = sum[i].real();
    return out;
}

std::array<std::vector<double>, band_count> BandSplit::split (const std::vector<double>& signal, int length) const
{
    const auto n = (std::size_t)fft.size();
    std::vector<std::complex<double>> spectrum (n);
    for (std::size_t i = 0; i < signal.size() && i < n / 2; ++i)
        spectrum[i] = signal[i];
    fft.forward (spectrum);

    std::array<std::vector<double>, band_count> bands;
    std::vector<std::complex<double>> work (n);
    for (std::size_t b = 0; b < band_count; ++b)
    {
        for (std::size_t k = 0; k <= n / 2; ++k)
            work[k] = spectrum[k] * weights[b][k];
        for (std::size_t k = 1; k < n / 2; ++k)
            work[n - k] = std::conj (work[k]);
        fft.inverse (work);
        bands[b].resize ((std::size_t)length);
        for (std::size_t i = 0; i < bands[b].size(); ++i)
            bands[b][i] = work[i].real();
    }
    return bands;
}
} // namespace loftmere::rooms
