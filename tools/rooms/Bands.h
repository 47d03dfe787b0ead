#pragma once

#include <array>
#include <cstddef>

// The seven octave bands in which the rooms are described, built and measured.
namespace loftmere::rooms
{
constexpr std::size_t band_count = 7;
using BandValues = std::array<double, band_count>;

constexpr BandValues band_centres{125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};

// Attenuation of sound in air at 20 degrees C and 50 % relative humidity, dB per kilometre
// (ISO 9613-1).
constexpr BandValues air_attenuation_db_per_km{0.44, 1.31, 2.73, 4.66, 9.88, 29.4, 104.9};

constexpr double speed_of_sound = 343.0;
constexpr double sample_rate = 44100.0;

// Energy attenuation of air in nepers per metre, the "m" of the reverberation formulas.
constexpr double air_energy_attenuation (std::size_t band) { return air_attenuation_db_per_km[band] / 4342.9448190325; }
} // namespace loftmere::rooms
