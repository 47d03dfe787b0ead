/*
 * Two measurements on a response's samples, each worked out from its arguments alone with no state
 * kept between calls. band_coherence slides a tapered window along both channels, adds up cross
 * and auto spectra per FFT bin, and reduces those sums to one ratio per band at the end.
 * echo_density goes over the samples around one position twice: first to find their spread, then
 * to find the weighted share lying beyond it.
 */
#include "TailStatistics.h"

#include "Fft.h"

#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

namespace loftmere::rooms
{
CoherenceValues band_coherence (const std::vector<double>& left, const std::vector<double>& right, std::size_t start)
{
    constexpr int order = std::countr_zero ((unsigned)coherence_window);
    static_assert ((1 << order) == coherence_window);
    const Fft fft (order);
    constexpr auto n = (std::size_t)coherence_window;

    std::vector<double> window (n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (double)i / (double)n);

    std::vector<double> cross (n / 2 + 1), auto_left (n / 2 + 1), auto_right (n / 2 + 1);
    std::vector<std::complex<double>> l (n), r (n);
    const auto length = std::min (left.size(), right.size());
    // A window has to fit whole within the shorter channel: 4096 samples from start 0 give windows
    // at 0, 1024 and 2048. With fewer than 2048 samples left nothing is added and each band comes
    // out 0.
    for (auto at = start; at + n <= length; at += n / 2)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            l[i] = left[at + i] * window[i];
            r[i] = right[at + i] * window[i];
        }
        fft.forward (l);
        fft.forward (r);
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            cross[k] += (l[k] * std::conj (r[k])).real();
            auto_left[k] += std::norm (l[k]);
            auto_right[k] += std::norm (r[k]);
        }
    }

    CoherenceValues coherence{};
    for (std::size_t b = 0; b < coherence_band_count; ++b)
    {
        double c = 0.0, ll = 0.0, rr = 0.0;
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            const auto f = sample_rate * (double)k / (double)n;
            if (f >= band_centres[b] / std::numbers::sqrt2 && f < band_centres[b] * std::numbers::sqrt2)
            {
                c += cross[k];
                ll += auto_left[k];
                rr += auto_right[k];
            }
        }
        coherence[b] = ll > 0.0 && rr > 0.0 ? c / std::sqrt (ll * rr) : 0.0;
    }
    return coherence;
}

double echo_density (const std::vector<double>& x, std::size_t centre)
{
    constexpr int half = echo_density_window / 2;
    const auto at = [&x] (long i) { return i >= 0 && i < (long)x.size() ? x[(std::size_t)i] : 0.0; };

    double weights = 0.0, power = 0.0;
    for (int j = -half; j <= half; ++j)
    {
        // Dividing by half + 1 = 442 keeps the weight just above zero at j = -441 and 441, so the
        // end samples still count.
        const auto w = 0.5 + 0.5 * std::cos (std::numbers::pi * j / (half + 1));
        const auto v = at ((long)centre + j);
        weights += w;
        power += w * v * v;
    }
    // The spread is taken about zero, with no mean subtracted.
    const auto deviation = std::sqrt (power / weights);
    if (deviation <= 0.0)
        return 0.0;

    double outside = 0.0;
    for (int j = -half; j <= half; ++j)
        if (std::abs (at ((long)centre + j)) > deviation)
            outside += 0.5 + 0.5 * std::cos (std::numbers::pi * j / (half + 1));
    return outside / weights / std::erfc (1.0 / std::numbers::sqrt2);
}
} // namespace loftmere::rooms
