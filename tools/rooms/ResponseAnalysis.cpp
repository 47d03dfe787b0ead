/*
 * Measures stereo room responses read from WAV files, compares them with the values their rooms
 * were designed for, and prints the result as a text table. The analysis of one file reads it into
 * two channels of doubles, passes these through the measuring helpers, and adds a word to the
 * report's failure list for a value outside its tolerance. Loudness is judged against the mean of
 * the set, so it needs a second pass once the files have been measured one by one. The verdict on
 * the set and the table both read those finished reports, so they come last.
 */
#include "ResponseAnalysis.h"

#include "FastConvolution.h"

#include "DiffuseField.h"
#include "Fft.h"
#include "ResponseSynthesis.h"
#include "RoomDescriptions.h"

#include <cmath>
#include <numeric>

namespace loftmere::rooms
{
namespace
{
using Channel = std::vector<double>;

// Fourth-order Butterworth high-pass at f / sqrt 2 and low-pass at f sqrt 2.
Channel octave_band (const Channel& x, double centre)
{
    // The Q values of the two second-order sections that make up a fourth-order Butterworth
    // filter, 1 / (2 cos 22.5°) and 1 / (2 cos 67.5°). Their product is 0.7071, which puts each
    // edge at -3 dB; changing one alone spoils the flat passband.
    constexpr double q1 = 0.54119610014619698, q2 = 1.3065629648763766;
    const auto low_edge = centre / std::sqrt (2.0);
    const auto high_edge = centre * std::sqrt (2.0);
    // New filters for each call start with empty delay lines, so nothing of one channel or band
    // rings into the next.
    std::array<juce::IIRFilter, 4> filters;
    filters[0].setCoefficients (juce::IIRCoefficients::makeHighPass (sample_rate, low_edge, q1));
    filters[1].setCoefficients (juce::IIRCoefficients::makeHighPass (sample_rate, low_edge, q2));
    filters[2].setCoefficients (juce::IIRCoefficients::makeLowPass (sample_rate, high_edge, q1));
    filters[3].setCoefficients (juce::IIRCoefficients::makeLowPass (sample_rate, high_edge, q2));

    // JUCE's IIRFilter works on floats in place, hence the copy down from double and back.
    std::vector<float> y (x.begin(), x.end());
    for (auto& f : filters)
        f.processSamples (y.data(), (int)y.size());
    return {y.begin(), y.end()};
}

// Schroeder's backward integral of both channels' band energy, in dB re its start.
Channel decay_curve (const Channel& left, const Channel& right)
{
    Channel edc (left.size());
    double sum = 0.0;
    // Running from the end, edc[i] holds the energy from sample i to the last one, so the curve
    // never rises with time. The unsigned index is tested before it is decremented, which lets the
    // loop reach 0 and stop there.
    for (auto i = left.size(); i-- > 0;)
    {
        sum += left[i] * left[i] + right[i] * right[i];
        edc[i] = sum;
    }
    const auto total = edc.empty() ? 1.0 : edc[0];
    // The floor of 1e-30 limits the curve to -300 dB where the remaining energy is zero and the
    // logarithm would be minus infinity.
    for (auto& v : edc)
        v = 10.0 * std::log10 (std::max (v / total, 1e-30));
    return edc;
}

// Least-squares slope of the decay curve over 30 dB from `start` down (T30 from -5 dB), extended
// to 60 dB.
double reverberation_time (const Channel& edc, double start)
{
    double n = 0, st = 0, sl = 0, stt = 0, stl = 0;
    // Because the curve never rises, the samples picked form one unbroken stretch, for example
    // from -5 to -35 dB.
    for (std::size_t i = 0; i < edc.size(); ++i)
        if (edc[i] <= start && edc[i] >= start - 30.0)
        {
            const auto t = (double)i / sample_rate;
            n += 1;
            st += t;
            sl += edc[i];
            stt += t * t;
            stl += t * edc[i];
        }
    // The slope is in dB per second and negative. A fall of 30 dB in 0.15 s is -200 dB/s, which
    // gives 60 / 200 = 0.3 s.
    const auto slope = (n * stl - st * sl) / (n * stt - st * st);
    return -60.0 / slope;
}

// Finds the first sample that reaches a quarter of the highest peak, moves to the largest sample
// within the next 22, and refines that to a fraction of a sample. The threshold is relative, so
// the file's overall gain does not matter. The result is in seconds from the start of the file.
double first_arrival (const Channel& x)
{
    double highest = 0.0;
    for (auto v : x)
        highest = std::max (highest, std::abs (v));
    std::size_t i = 0;
    while (i < x.size() && std::abs (x[i]) < 0.25 * highest)
        ++i;
    // The first crossing may still be on the way up to the peak. Looking only 22 samples ahead,
    // about half a millisecond at 44.1 kHz, keeps a later and louder reflection from being taken
    // for the direct sound.
    auto best = i;
    for (auto j = i; j < std::min (x.size(), i + 22); ++j)
        if (std::abs (x[j]) > std::abs (x[best]))
            best = j;
    // At either end of the response a neighbour is missing, so the whole sample position is used.
    if (best == 0 || best + 1 >= x.size())
        return (double)best / sample_rate;
    const auto a = std::abs (x[best - 1]), b = std::abs (x[best]), c = std::abs (x[best + 1]);
    // The vertex of the parabola through the three magnitudes. With a = 0.2 and b = c = 0.6 the
    // shift is 0.5 * -0.4 / -0.4 = 0.5, a peak midway between two samples.
    const auto shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return ((double)best + shift) / sample_rate;
}

// The largest normalised cross-correlation of the tails within +-1 ms.
double tail_correlation (const Channel& left, const Channel& right, double start_time)
{
    const auto start = (std::size_t) (start_time * sample_rate);
    // Leaves out the end fade. The 20 ms repeat end_fade_length, so the two have to change
    // together.
    const auto end = left.size() - (std::size_t) (0.02 * sample_rate);
    constexpr int max_lag = 44;
    double worst = 0.0;
    double el = 0.0, er = 0.0;
    for (auto i = start; i < end; ++i)
    {
        // The energies are taken once over the whole stretch, not per lag. That stretch contains
        // each product summed below, so the quotient cannot exceed 1.
        el += left[i] * left[i];
        er += right[i] * right[i];
    }
    for (int lag = -max_lag; lag <= max_lag; ++lag)
    {
        double sum = 0.0;
        // Trimmed by max_lag at both ends so that i + lag stays inside the stretch, and so that
        // each lag sums the same number of products.
        for (auto i = start + max_lag; i < end - max_lag; ++i)
            sum += left[i] * right[(std::size_t) ((long)i + lag)];
        worst = std::max (worst, std::abs (sum) / std::sqrt (el * er));
    }
    return worst;
}

// Both values stay at zero for a response too short to measure, which is below min_echo_density
// and so is reported as a failure.
struct EchoDensityStretch
{
    double at_start = 0.0, lowest = 0.0;
};

// Echo density of both channels in windows centred every millisecond from echo_density_time
// until the level of the window has fallen echo_density_range_db below its level there, or the
// window reaches the end fade.
EchoDensityStretch echo_density_stretch (const Channel& left, const Channel& right)
{
    constexpr auto half = (std::size_t)echo_density_window / 2;
    // Energy of both channels in the window around a centre. It is not divided by the window's
    // length, as it is only compared with other windows of the same length.
    const auto power = [&] (std::size_t centre)
    {
        double sum = 0.0;
        for (auto i = centre - half; i <= centre + half; ++i)
            sum += left[i] * left[i] + right[i] * right[i];
        return sum;
    };
    const auto step = (std::size_t)std::lround (0.001 * sample_rate);
    const auto first = (std::size_t)std::lround (echo_density_time * sample_rate);
    const auto fade = (std::size_t)std::lround (end_fade_length * sample_rate);
    if (left.size() < first + half + fade + 1)
        return {};
    // The window around this centre ends on the last sample before the fade.
    const auto last = left.size() - fade - half - 1;
    const auto floor = power (first) * std::pow (10.0, -0.1 * echo_density_range_db);

    std::vector<double> densities;
    // Stops at the first window under the floor, even if a later one rises above it again. The
    // window at `first` passes both tests, so there is at least one density.
    for (auto centre = first; centre <= last && power (centre) >= floor; centre += step)
        densities.push_back (0.5 * (echo_density (left, centre) + echo_density (right, centre)));

    EchoDensityStretch stretch;
    stretch.at_start = densities.empty() ? 0.0 : densities.front();
    // 50 ms of centres 1 ms apart are 51 values, hence the + 1. A shorter stretch is averaged as a
    // whole.
    const auto span = std::min (densities.size(), (std::size_t)std::lround (echo_density_span * 1000.0) + 1);
    stretch.lowest = densities.empty() ? 0.0 : 1.0e9;
    // The moving average lets a single sparse window pass but not a sparse passage: one value of
    // 0.5 among fifty of 1.0 still averages 0.99.
    for (std::size_t i = 0; i + span <= densities.size(); ++i)
    {
        const auto mean = std::accumulate (densities.begin() + (long)i, densities.begin() + (long)(i + span), 0.0);
        stretch.lowest = std::min (stretch.lowest, mean / (double)span);
    }
    return stretch;
}

// Level of the last 10 ms before the end fade re the loudest 10 ms, both channels.
double end_level (const Channel& left, const Channel& right)
{
    const auto window = (std::size_t) (0.01 * sample_rate);
    const auto fade = (std::size_t) (0.02 * sample_rate);
    std::vector<double> energies;
    // Windows overlap by half, so a burst that straddles the border of two is still caught nearly
    // whole by another.
    for (std::size_t start = 0; start + window <= left.size() - fade; start += window / 2)
    {
        double e = 0.0;
        for (auto i = start; i < start + window; ++i)
            e += left[i] * left[i] + right[i] * right[i];
        energies.push_back (e);
    }
    double last = 0.0;
    // Placed to end exactly where the fade begins, which the 5 ms steps above need not hit.
    const auto last_start = left.size() - fade - window;
    for (auto i = last_start; i < last_start + window; ++i)
        last += left[i] * left[i] + right[i] * right[i];
    const auto loudest = *std::max_element (energies.begin(), energies.end());
    return 10.0 * std::log10 (std::max (last, 1e-30) / loudest);
}

// Power gain of a response for pink noise between 20 Hz and 20 kHz.
double pink_gain (const Channel& x)
{
    // The smallest power of two at least twice the response's length: 30000 samples need 60000
    // points, so the order is 16 (65536).
    int order = 1;
    while ((1u << order) < 2 * x.size())
        ++order;
    const Fft fft (order);
    std::vector<std::complex<double>> spectrum (x.begin(), x.end());
    fft.forward (spectrum);
    double weighted = 0.0, weights = 0.0;
    // Starts at 1 because the 1/f weight has no value at DC. Pink noise has power proportional to
    // 1/f, so this is a mean of the squared magnitude under that weight, and a response with
    // magnitude 1 throughout gives a gain of 1.
    for (int k = 1; k <= fft.size() / 2; ++k)
    {
        const auto f = sample_rate * k / fft.size();
        if (f < 20.0 || f > 20000.0)
            continue;
        weighted += std::norm (spectrum[(std::size_t)k]) / f;
        weights += 1.0 / f;
    }
    return weighted / weights;
}

// A booth's decay has two slopes: the booth's own quick one, then the main room's coming in
// through the door. The late one is measured, from -10 dB.
double fit_start_db (const Microphone& m) { return is_booth (m) ? -10.0 : -5.0; }

// Expects a power ratio; an amplitude gain has to be squared first, as wet_gain is below.
double db (double power) { return 10.0 * std::log10 (power); }

juce::String signed_text (double value, int decimals)
{
    return (value >= 0.0 ? "+" : "") + juce::String (value, decimals);
}

} // namespace

// A failed check is noted and the measuring goes on, so one report can list several failures. Only
// an unreadable file returns early, with its measurements left at their defaults.
ResponseReport analyse_response (int index, const juce::File& file)
{
    ResponseReport report;
    report.index = index;
    const auto& mic = microphone (index);
    const auto reader = open_response (file);
    if (reader == nullptr)
    {
        report.failures.add ("unreadable");
        return report;
    }
    report.readable = true;
    report.bits = (int)reader->bitsPerSample;
    report.frames = (int)reader->lengthInSamples;
    if (reader->numChannels != 2 || reader->sampleRate != sample_rate || report.frames != mic.frames ||
        report.bits != mic.bits)
        report.failures.add ("format");

    juce::AudioBuffer<float> audio (2, report.frames);
    reader->read (&audio, 0, report.frames, 0, true, true);
    const Channel left (audio.getReadPointer (0), audio.getReadPointer (0) + report.frames);
    const Channel right (audio.getReadPointer (1), audio.getReadPointer (1) + report.frames);

    report.design = design_reverberation_time (index);
    for (std::size_t b = 0; b < band_count; ++b)
    {
        // The energies of both channels are summed into one curve, so each band has one
        // reverberation time for the pair.
        const auto edc = decay_curve (octave_band (left, band_centres[b]), octave_band (right, band_centres[b]));
        report.rt60[b] = reverberation_time (edc, fit_start_db (mic));
        // The deviation is relative: 0.45 s measured against 0.40 s designed is 0.125, over the
        // tolerance of 0.10.
        if (std::abs (report.rt60[b] / report.design[b] - 1.0) > rt60_tolerance)
            report.failures.add ("RT60 " + juce::String ((int)band_centres[b]) + " Hz");
        for (std::size_t i = 0; i < edc.size(); i += 44)
            report.decay_curves[b].push_back ((float)edc[i]);
    }

    const std::array<const Channel*, 2> channels{&left, &right};
    for (int c = 0; c < 2; ++c)
    {
        report.arrival[(std::size_t)c] = first_arrival (*channels[(std::size_t)c]);
        // Takes sample 0 as the moment the source sounds. Silence trimmed from the start of a file
        // would therefore show up here as an early arrival.
        report.expected_arrival[(std::size_t)c] = direct_path_length (index, c) / speed_of_sound;
        if (std::abs (report.arrival[(std::size_t)c] - report.expected_arrival[(std::size_t)c]) > arrival_tolerance)
            report.failures.add ("direct sound");
    }

    const auto& r = room (mic.room);
    // The crossfade from reflections to tail ends 7.5 ms after the mixing time, so 20 ms after it
    // only the tail is compared.
    report.tail_correlation = tail_correlation (left, right, r.mixing_time + 0.02);
    if (report.tail_correlation >= max_tail_correlation)
        report.failures.add ("tail correlation");

    report.coherence = band_coherence (left, right, (std::size_t) (coherence_start * sample_rate));
    for (std::size_t b = 0; b < coherence_band_count; ++b)
    {
        report.diffuse[b] = diffuse_coherence (band_centres[b]);
        if (std::abs (report.coherence[b] - report.diffuse[b]) > coherence_tolerance)
            report.failures.add ("coherence " + juce::String ((int)band_centres[b]) + " Hz");
    }

    const auto density = echo_density_stretch (left, right);
    report.echo_density_at_start = density.at_start;
    report.lowest_echo_density = density.lowest;
    // The value at the start is a single window and can fall short even where the averages do not,
    // so both are tested.
    if (report.echo_density_at_start < min_echo_density || report.lowest_echo_density < min_echo_density)
        report.failures.add ("echo density");

    // The larger of the two channels' magnitudes, so offsets of opposite sign cannot cancel out.
    report.dc = std::max (std::abs (std::accumulate (left.begin(), left.end(), 0.0)),
                          std::abs (std::accumulate (right.begin(), right.end(), 0.0))) /
                report.frames;
    if (report.dc > max_dc)
        report.failures.add ("DC");

    report.end_level_db = end_level (left, right);
    if (report.end_level_db >= max_end_level_db)
        report.failures.add ("decay end");

    report.pink_level_db = db (0.5 * (pink_gain (left) + pink_gain (right)));
    // As the plug-in plays it at 44.1 kHz and the recorded length (Size 44.4 %): the response
    // itself, times the wet gain.
    const auto wet_gain = FastConvolution::output_gain (44100.0, 100.0);
    // The pink-noise gain is relative to its input, which is the dry signal at 0 dB, so adding the
    // wet gain in dB gives wet re dry.
    report.wet_vs_dry_db = db (0.5 * (pink_gain (left) + pink_gain (right))) + db (wet_gain * wet_gain);
    return report;
}

// The count is checked too, so an empty or partly filled set does not pass.
bool SetReport::passed() const
{
    for (const auto& r : responses)
        if (!r.failures.isEmpty())
            return false;
    return responses.size() == (std::size_t)microphone_count;
}

std::unique_ptr<juce::AudioFormatReader> open_response (const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return nullptr;
    // The reader takes over the stream, and the `true` has JUCE delete the stream if it is not a
    // WAV file; the result is then null, as for a file that cannot be opened.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}

SetReport analyse_responses (const juce::File& folder)
{
    SetReport set;
    for (int k = 0; k < microphone_count; ++k)
        set.responses.push_back (analyse_response (k, folder.getChildFile (microphone (k).file_name)));

    // A mean of the dB values, not of the powers, over the readable files only. Levels of -10, -12
    // and -14 dB give -12, and so +2, 0 and -2 dB relative to it.
    double sum = 0.0;
    int count = 0;
    for (const auto& r : set.responses)
        if (r.readable)
        {
            sum += r.pink_level_db;
            ++count;
        }
    set.mean_pink_level_db = count > 0 ? sum / count : 0.0;
    for (auto& r : set.responses)
        if (r.readable)
        {
            r.relative_loudness_db = r.pink_level_db - set.mean_pink_level_db;
            // This failure is added only here, so a report straight from analyse_response has not
            // yet been judged for loudness.
            if (std::abs (r.relative_loudness_db) > max_loudness_spread_db)
                r.failures.add ("loudness");
        }
    return set;
}

juce::String format_report (const SetReport& set)
{
    juce::String text;
    // The headings are spaced by hand to match the widths and decimals of the rows below; a change
    // in one needs the same in the other.
    text << "idx file                   RT60 measured / design (s) 125 250 500 1k 2k 4k 8k"
         << "                                      direct ms (L/R, expected)   corr  "
         << " coherence measured / diffuse 125 250 500 1k 2k 4k                    "
         << " NED 100 ms/lowest  DC       end dB  loud dB  wet dB  result\n";
    for (const auto& r : set.responses)
    {
        const auto& mic = microphone (r.index);
        text << juce::String (r.index).paddedLeft (' ', 3) << " " << juce::String (mic.file_name).paddedRight (' ', 21);
        if (!r.readable)
        {
            text << " unreadable\n";
            continue;
        }
        for (std::size_t b = 0; b < band_count; ++b)
            text << " " << juce::String (r.rt60[b], 2) << "/" << juce::String (r.design[b], 2);
        text << "  " << juce::String (r.arrival[0] * 1000.0, 2) << "/" << juce::String (r.arrival[1] * 1000.0, 2)
             << " (" << juce::String (r.expected_arrival[0] * 1000.0, 2) << "/"
             << juce::String (r.expected_arrival[1] * 1000.0, 2) << ")";
        text << "  " << juce::String (r.tail_correlation, 3) << " ";
        for (std::size_t b = 0; b < coherence_band_count; ++b)
            text << " " << signed_text (r.coherence[b], 2) << "/" << signed_text (r.diffuse[b], 2);
        text << "  " << juce::String (r.echo_density_at_start, 2) << "/" << juce::String (r.lowest_echo_density, 2);
        text << "  " << juce::String (r.dc, 7) << "  " << juce::String (r.end_level_db, 1) << "  "
             << juce::String (r.relative_loudness_db, 2) << "  " << juce::String (r.wet_vs_dry_db, 1) << "  "
             << (r.failures.isEmpty() ? "ok" : r.failures.joinIntoString (", ")) << "\n";
    }
    // Zero is a sound start for quietest and loudest because they are relative to the mean, which
    // lies between them. It also makes the fixed plus sign before the loudest value correct.
    double worst_rt = 0.0, quietest = 0.0, loudest = 0.0, wet_low = 0.0, wet_high = -1000.0;
    double worst_coherence = 0.0, density_low = 1000.0, density_high = 0.0, density_lowest = 1000.0;
    std::size_t worst_coherence_band = 0;
    for (const auto& r : set.responses)
    {
        if (!r.readable)
            continue;
        for (std::size_t b = 0; b < band_count; ++b)
            worst_rt = std::max (worst_rt, std::abs (r.rt60[b] / r.design[b] - 1.0));
        // Keeps the band along with the deviation so that the summary can name its centre
        // frequency.
        for (std::size_t b = 0; b < coherence_band_count; ++b)
            if (std::abs (r.coherence[b] - r.diffuse[b]) > worst_coherence)
            {
                worst_coherence = std::abs (r.coherence[b] - r.diffuse[b]);
                worst_coherence_band = b;
            }
        density_low = std::min (density_low, r.echo_density_at_start);
        density_high = std::max (density_high, r.echo_density_at_start);
        density_lowest = std::min (density_lowest, r.lowest_echo_density);
        quietest = std::min (quietest, r.relative_loudness_db);
        loudest = std::max (loudest, r.relative_loudness_db);
        wet_low = std::min (wet_low, r.wet_vs_dry_db);
        wet_high = std::max (wet_high, r.wet_vs_dry_db);
    }
    text << "largest RT60 deviation " << juce::String (100.0 * worst_rt, 1) << " %; loudness re mean "
         << juce::String (quietest, 2) << " to +" << juce::String (loudest, 2)
         << " dB; wet re dry at Mix 100, Size 44.4 % " << juce::String (wet_low, 1) << " to " << juce::String (wet_high, 1)
         << " dB\n";
    text << "largest tail coherence deviation " << juce::String (worst_coherence, 2) << " ("
         << juce::String ((int)band_centres[worst_coherence_band]) << " Hz); echo density at 100 ms "
         << juce::String (density_low, 2) << " to " << juce::String (density_high, 2)
         << ", lowest 50 ms average after it " << juce::String (density_lowest, 2) << "\n";
    text << "mean pink-noise level " << juce::String (set.mean_pink_level_db, 2) << " dB; "
         << (set.passed() ? "all checks pass" : "CHECKS FAILED") << "\n";
    return text;
}
} // namespace loftmere::rooms
