// The sound of the derived rooms: how long deriving a response for the host rate and Size
// takes with libsoxr (what the engine uses) against the other resamplers considered and the
// engine's earlier Lagrange interpolator, all run here on the same response; and the wet level
// of every room, and of the default room at each host rate. See README.md.

#include "FastConvolution.h"
#include "KernelSet.h"
#include "Microphones.h"
#include "ResponseDecoding.h"
#include "WetLevel.h"

#include "BinaryData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace
{
using Resampler = std::function<std::vector<float> (const std::vector<float>&, double ratio, std::size_t limit)>;

std::vector<float> with_soxr (const std::vector<float>& input, double ratio, std::size_t limit, unsigned long recipe)
{
    const auto quality = soxr_quality_spec (recipe, SOXR_HI_PREC_CLOCK);
    const auto formats = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto runtime = soxr_runtime_spec (1);
    const auto needed = std::min (input.size(), (std::size_t)((double)limit / ratio + 4096.0 / std::min (ratio, 1.0)));
    std::vector<float> all ((std::size_t)((double)needed * ratio) + 64);
    std::size_t used = 0, made = 0;
    soxr_oneshot (1.0, ratio, 1, input.data(), needed, &used, all.data(), all.size(), &made, &formats, &quality, &runtime);
    all.resize (std::min (made, limit));
    return all;
}

std::vector<float> with_libsamplerate (const std::vector<float>& input, double ratio, std::size_t limit)
{
    const auto needed = std::min (input.size(), (std::size_t)((double)limit / ratio + 4096.0 / std::min (ratio, 1.0)));
    std::vector<float> output ((std::size_t)((double)needed * ratio) + 64);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = (long)needed;
    data.data_out = output.data();
    data.output_frames = (long)output.size();
    data.src_ratio = ratio;
    data.end_of_input = 1;
    src_simple (&data, SRC_SINC_BEST_QUALITY, 1);
    output.resize (std::min ((std::size_t)data.output_frames_gen, limit));
    return output;
}

std::vector<float> with_lagrange (const std::vector<float>& input, double ratio, std::size_t limit)
{
    const auto count = std::min ((std::size_t)((double)input.size() * ratio), limit);
    std::vector<float> output (count);
    juce::LagrangeInterpolator interpolator;
    interpolator.process (1.0 / ratio, input.data(), output.data(), (int)count, (int)input.size(), 0);
    return output;
}

std::vector<float> channel_of_response (int microphone, int channel)
{
    int bytes = 0;
    const auto* data = BinaryData::getNamedResource (Microphones::table[(size_t)microphone].resource, bytes);
    auto recording = response_decoding::decode_wav (data, (size_t)bytes);
    return recording->channels[(std::size_t)channel];
}

double best_milliseconds (const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min (best, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// One engine at 192 kHz with 64-sample blocks playing the longest room at Size 100 (cut at
// 524,224 taps there): the worst and 99th-percentile block as a percentage of the block's
// 333 us budget, best of five runs of the response's length plus a second of white noise.
// Twice: as fast as the engine goes on a thread of normal priority (with the CPU per stereo
// sample), and as a host's audio thread runs it: at real-time priority (SCHED_FIFO, when
// allowed), one block per budget, sleeping until the next block is due. Run flat out at
// real-time priority the thread would meet the kernel's real-time throttling; run flat out at
// normal priority it is preempted by whatever else the machine runs.
void measure_highest_rate (int microphone)
{
    constexpr double rate = 192000.0;
    constexpr int block = 64;
    int bytes = 0;
    const auto* data = BinaryData::getNamedResource (Microphones::table[(size_t)microphone].resource, bytes);
    auto recording = response_decoding::decode_wav (data, (size_t)bytes);

    FastConvolution engine;
    engine.prepare (rate, block, 20.0 + 1.8 * 100.0);
    engine.load_response (std::move (*recording));
    const std::size_t n = engine.kernel_length() + (std::size_t)rate;
    juce::Random random (3);
    std::vector<StereoSample> in (n), out (n);
    for (auto& s : in)
        s = {random.nextDouble() - 0.5, random.nextDouble() - 0.5};

    juce::ScopedNoDenormals no_denormals;
    const double budget = block / rate;
    struct Figures
    {
        double worst = 1e300, p999 = 1e300, p99 = 1e300, median = 1e300, ns_per_sample = 1e300;
        int late = 0; // blocks that ended after the next one was due (paced runs)
    };
    const auto runs = [&] (bool paced)
    {
        Figures figures;
        for (int run = 0; run < 5; ++run)
        {
            engine.reset();
            std::vector<double> seconds;
            seconds.reserve (n / block);
            int late = 0;
            timespec due{};
            clock_gettime (CLOCK_MONOTONIC, &due);
            const auto run_start = std::chrono::steady_clock::now();
            for (std::size_t at = 0; at + block <= n; at += block)
            {
                if (paced)
                {
                    due.tv_nsec += (long)(1e9 * budget);
                    if (due.tv_nsec >= 1000000000L)
                    {
                        due.tv_sec += 1;
                        due.tv_nsec -= 1000000000L;
                    }
                    clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
                }
                const auto t0 = std::chrono::steady_clock::now();
                engine.process (in.data() + at, out.data() + at, block);
                const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
                seconds.push_back (took);
                late += took > budget ? 1 : 0;
            }
            const double total = std::chrono::duration<double> (std::chrono::steady_clock::now() - run_start).count();
            std::sort (seconds.begin(), seconds.end());
            figures.worst = std::min (figures.worst, 100.0 * seconds.back() / budget);
            const auto percent_at = [&] (double quantile)
            { return 100.0 * seconds[(std::size_t) (quantile * (double)(seconds.size() - 1))] / budget; };
            figures.p999 = std::min (figures.p999, percent_at (0.999));
            figures.p99 = std::min (figures.p99, percent_at (0.99));
            figures.median = std::min (figures.median, percent_at (0.5));
            figures.ns_per_sample = std::min (figures.ns_per_sample, 1e9 * total / (double)(seconds.size() * block));
            figures.late = run == 0 ? late : std::min (figures.late, late);
        }
        return figures;
    };

    const auto flat_out = runs (false);
    std::printf ("\nOne instance at 192 kHz, 64-sample blocks, Size 100, microphone %s (%zu taps), best of 5:\n"
                 "  flat out, normal priority: worst block %.1f %%, p99.9 %.1f %%, p99 %.1f %%, median %.1f %% "
                 "of the %.0f us budget, %.0f ns per stereo sample (wall clock)\n",
                 Microphones::table[(size_t)microphone].label,
                 engine.kernel_length(),
                 flat_out.worst,
                 flat_out.p999,
                 flat_out.p99,
                 flat_out.median,
                 1e6 * budget,
                 flat_out.ns_per_sample);

    sched_param parameter{};
    parameter.sched_priority = 10;
    const int refused = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameter);
    const auto paced = runs (true);
    std::printf ("  paced like a host, %s: worst block %.1f %%, p99.9 %.1f %%, p99 %.1f %%, median %.1f %%, "
                 "%d blocks over budget\n",
                 refused == 0 ? "SCHED_FIFO 10" : "normal priority (SCHED_FIFO was refused)",
                 paced.worst,
                 paced.p999,
                 paced.p99,
                 paced.median,
                 paced.late);
    parameter.sched_priority = 0;
    pthread_setschedparam (pthread_self(), SCHED_OTHER, &parameter);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    // "highest-rate": only the engine at 192 kHz with the longest room.
    const bool only_highest_rate = argc > 1 && std::string (argv[1]) == "highest-rate";

    // The longest recording: the one with the most frames.
    int longest = 0;
    std::size_t longest_frames = 0;
    for (int m = 0; m < Microphones::count; ++m)
        if (const auto frames = channel_of_response (m, 0).size(); frames > longest_frames)
        {
            longest_frames = frames;
            longest = m;
        }
    if (only_highest_rate)
    {
        measure_highest_rate (longest);
        return 0;
    }
    const auto left = channel_of_response (longest, 0);
    const auto right = channel_of_response (longest, 1);
    std::printf ("Deriving the longest response (microphone %d, %zu frames at 44.1 kHz), both channels, "
                 "best of 5, ms\n\n",
                 longest, longest_frames);
    std::printf ("| host rate | Size | taps | soxr HQ (used) | soxr VHQ | libsamplerate best | Lagrange (before) | kernels | engine, all of it |\n");
    std::printf ("|---|---|---|---|---|---|---|---|---|\n");

    const Resampler soxr_hq = [] (auto& in, double r, std::size_t n) { return with_soxr (in, r, n, SOXR_HQ); };
    const Resampler soxr_vhq = [] (auto& in, double r, std::size_t n) { return with_soxr (in, r, n, SOXR_VHQ); };
    const Resampler libsamplerate = with_libsamplerate;
    const Resampler lagrange = with_lagrange;
    struct Case
    {
        double rate;
        double size_percent; // the parameter
    };
    for (const auto& c : {Case{44100.0, 50.0}, Case{48000.0, 44.444443}, Case{48000.0, 50.0}, Case{48000.0, 100.0},
                          Case{96000.0, 50.0}, Case{192000.0, 100.0}, Case{22050.0, 0.0}})
    {
        const double size = 20.0 + 1.8 * c.size_percent;
        const double ratio = c.rate / 44100.0 * size / 100.0;
        const auto limit = (std::size_t)524224;
        std::printf ("| %.0f | %.1f | %zu |", c.rate, c.size_percent,
                     response_decoding::resample (left, 100.0, 100.0 * ratio, limit).size());
        for (const auto* resampler : {&soxr_hq, &soxr_vhq, &libsamplerate, &lagrange})
            std::printf (" %.1f |", best_milliseconds ([&] {
                             (*resampler) (left, ratio, limit);
                             (*resampler) (right, ratio, limit);
                         }));
        const auto h_left = response_decoding::resample (left, 100.0, 100.0 * ratio, limit);
        const auto h_right = response_decoding::resample (right, 100.0, 100.0 * ratio, limit);
        std::printf (" %.1f |", best_milliseconds ([&] { KernelSet::build (h_left, h_right, 1.0); }));
        // What the engine does for a new room or Size: resampling every channel (in parallel
        // for long responses) and building the kernels.
        FastConvolution engine;
        engine.prepare (c.rate, 512);
        engine.load_response ({{left, right}, 44100.0});
        std::printf (" %.1f |\n", best_milliseconds ([&] { engine.stretch (100.0, size, true); }));
    }

    std::printf ("\nWet level of pink noise at Mix 100 and the recorded length (Size 44.4 %%), against the "
                 "dry input; largest |output| for a -1 dBFS input\n\n");
    std::printf ("| microphone | room | level at 44.1 kHz (dB) | peak |\n|---|---|---|---|\n");
    double lowest = 1e9, highest = -1e9;
    float worst_peak = 0.0f;
    for (int m = 0; m < Microphones::count; ++m)
    {
        const auto measured = wet_level::measure (m, 44100.0);
        lowest = std::min (lowest, measured.level_db);
        highest = std::max (highest, measured.level_db);
        worst_peak = std::max (worst_peak, measured.peak);
        std::printf ("| %d %s | %d | %.1f | %.3f |\n", m, Microphones::table[(size_t)m].label, Microphones::room_of (m),
                     measured.level_db, (double)measured.peak);
    }
    std::printf ("\nrange %.1f to %.1f dB, worst peak %.3f (%.1f dBFS)\n", lowest, highest, (double)worst_peak,
                 20.0 * std::log10 ((double)worst_peak));

    std::printf ("\nWet level of the default room (microphone %d) at each host rate\n\n| rate | level (dB) |\n|---|---|\n",
                 Microphones::default_index);
    for (const double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
        std::printf ("| %.0f | %.2f |\n", rate, wet_level::measure (Microphones::default_index, rate).level_db);

    measure_highest_rate (longest);
    return 0;
}
