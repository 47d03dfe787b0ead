/*
 * Measures stereo responses and scales a set of them in place to one shared energy. calibrate
 * needs two passes: the target must be known from the whole set before any response is changed.
 */
#include "Calibration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loftmere::rooms
{
double energy (const StereoResponse& response)
{
    double sum = 0.0;
    for (const auto& channel : response)
        for (auto x : channel)
            sum += x * x;
    return sum;
}

double peak (const StereoResponse& response)
{
    double highest = 0.0;
    for (const auto& channel : response)
        for (auto x : channel)
            highest = std::max (highest, std::abs (x));
    return highest;
}

double calibrate (std::vector<StereoResponse>& responses)
{
    // Each response alone could reach energy E (ceiling / peak)^2; the set takes the least.
    auto target = std::numeric_limits<double>::max();
    // Energy grows with the square of the gain. A response with energy 4 and peak 1.94 can take a
    // gain of 0.5, so its limit is energy 1.
    for (const auto& r : responses)
        target = std::min (target, energy (r) * std::pow (peak_ceiling / peak (r), 2.0));

    for (auto& r : responses)
    {
        const auto gain = std::sqrt (target / energy (r));
        for (auto& channel : r)
            for (auto& x : channel)
                x *= gain;
    }
    return target;
}
} // namespace loftmere::rooms
