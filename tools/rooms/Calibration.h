#pragma once

#include "ResponseSynthesis.h"

#include <vector>

// One calibration for the whole set: every response is scaled to the same energy, chosen so
// that the highest peak of the set lands at peak_ceiling.
namespace loftmere::rooms
{
constexpr double peak_ceiling = 0.97;

double energy (const StereoResponse& response);
double peak (const StereoResponse& response);

// The common energy, and every response scaled to it.
double calibrate (std::vector<StereoResponse>& responses);
} // namespace loftmere::rooms
