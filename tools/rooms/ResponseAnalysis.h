#pragma once

#include "Bands.h"
#include "TailStatistics.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <vector>

// Measures the 23 response files and checks them against the rooms they were built from:
// reverberation time per octave band (Schroeder integration, T20), arrival of the direct
// sound, decorrelation of the two channels' tails, the tail's coherence per octave band against
// a diffuse field's and its echo density, DC, how far the decay falls before the file ends, and
// the loudness of each response for pink noise.
namespace loftmere::rooms
{
constexpr double rt60_tolerance = 0.10;       // relative to the design value
constexpr double arrival_tolerance = 0.25e-3; // seconds
constexpr double max_tail_correlation = 0.3;
// The tail's coherence is measured from here to the end and must lie this close to the diffuse
// field's at each band's centre frequency.
constexpr double coherence_start = 0.080; // seconds
constexpr double coherence_tolerance = 0.15;
// The tail is as dense as Gaussian noise from echo_density_time on: the echo density (the mean
// of the two channels') reaches min_echo_density in the window centred there, and its average
// over echo_density_span of window centres, 1 ms apart, stays there until the response has
// decayed by echo_density_range_db (or its end fade begins).
constexpr double echo_density_time = 0.100; // seconds
constexpr double echo_density_span = 0.050; // seconds
constexpr double echo_density_range_db = 40.0;
constexpr double min_echo_density = 0.9;
constexpr double max_dc = 1.0e-4;          // mean sample value, full scale 1
constexpr double max_end_level_db = -60.0; // re the peak of the energy envelope
constexpr double max_loudness_spread_db = 3.0;


struct ResponseReport
{
    int index = 0;
    bool readable = false;
    int bits = 0;
    int frames = 0;
    BandValues rt60{}, design{};
    std::array<double, 2> arrival{}, expected_arrival{}; // seconds, per channel
    double tail_correlation = 0.0;
    CoherenceValues coherence{}, diffuse{}; // measured, and the diffuse field's at the band centres
    double echo_density_at_start = 0.0;     // at echo_density_time
    double lowest_echo_density = 0.0;       // the lowest average over echo_density_span after it
    double dc = 0.0;
    double end_level_db = 0.0;
    double pink_level_db = 0.0;                              // pink noise through the response, re the pink noise
    double relative_loudness_db = 0.0;                       // the above re the set's mean
    double wet_vs_dry_db = 0.0;                              // Mix 100, Size 44.4 % (recorded length)
    std::array<std::vector<float>, band_count> decay_curves; // dB, one point per millisecond
    juce::StringArray failures;
};

struct SetReport
{
    std::vector<ResponseReport> responses;
    double mean_pink_level_db = 0.0;
    bool passed() const;
};

// Reads one response as the plug-in does.
std::unique_ptr<juce::AudioFormatReader> open_response (const juce::File& file);

// One response file measured as microphone `index`; the set's loudness is left at zero.
ResponseReport analyse_response (int index, const juce::File& file);
// All 23 files of a folder, with each one's loudness re the set's mean.
SetReport analyse_responses (const juce::File& folder);
juce::String format_report (const SetReport& report);
} // namespace loftmere::rooms
