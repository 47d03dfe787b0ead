// Measures the LOFTMERE convolution engine against zita-convolver, JUCE's Convolution and the
// engine's earlier design on the same input and responses: CPU per stereo sample, worst and
// 99th-percentile block time against the block's real-time budget, latency, error against
// direct convolution and memory per instance. Run it on a quiet machine; see README.md.

#include "FastConvolution.h"
#include "OldDesignConvolver.h"
#include "ReferenceConvolvers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int runs = 3;

std::vector<float> decaying_noise (std::size_t length, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> response (length);
    const double decay = (double)length / 7.0; // about -60 dB at the end
    for (std::size_t i = 0; i < length; ++i)
        response[i] = noise (random) * (float)std::exp (-(double)i / decay);
    return response;
}

double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

double cpu_seconds()
{
    timespec now{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

std::size_t resident_bytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

struct Result
{
    double ns_per_sample = 0.0;
    double calling_thread_ns = 0.0; // the part spent on the thread calling process
    double worst_percent = 0.0;
    double worst_cpu_percent = 0.0;
    double p99_percent = 0.0;
    int latency = -1;
    double relative_error = 0.0;
    std::size_t memory = 0;
};

struct Case
{
    std::vector<float> h_left;
    std::vector<float> h_right;
    std::vector<float> in_left;
    std::vector<float> in_right;
    std::size_t window_start = 0;
    static constexpr std::size_t window = 256;
    static constexpr int max_lag = 300;
    std::vector<double> reference_left; // direct convolution over [window_start, + window + max_lag)
};

void direct_window (Case& c)
{
    const std::size_t count = Case::window + Case::max_lag;
    c.reference_left.assign (count, 0.0);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t t = c.window_start + i;
        double sum = 0.0;
        for (std::size_t k = 0; k < c.h_left.size() && k <= t; ++k)
            sum += (double)c.h_left[k] * (double)c.in_left[t - k];
        c.reference_left[i] = sum;
    }
}

Result measure (BenchConvolver& convolver,
                const Case& c,
                int block,
                const std::vector<float>& recording_left,
                const std::vector<float>& recording_right,
                bool is_engine)
{
    // The engine derives h from the recording itself; the others get h directly.
    if (is_engine)
        convolver.prepare (rate, block, recording_left, recording_right);
    else
        convolver.prepare (rate, block, c.h_left, c.h_right);

    const std::size_t n = c.in_left.size();
    std::vector<float> out_left (n);
    std::vector<float> out_right (n);
    std::vector<double> block_seconds;
    block_seconds.reserve (n / (std::size_t)block + 1);
    double worst_thread_cpu = 0.0;
    double total_thread_cpu = 0.0;

    const double cpu_before = cpu_seconds();
    for (std::size_t start = 0; start + (std::size_t)block <= n; start += (std::size_t)block)
    {
        const double c0 = thread_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        convolver.process (c.in_left.data() + start,
                           c.in_right.data() + start,
                           out_left.data() + start,
                           out_right.data() + start,
                           block);
        const auto t1 = std::chrono::steady_clock::now();
        block_seconds.push_back (std::chrono::duration<double> (t1 - t0).count());
        const double block_cpu = thread_cpu_seconds() - c0;
        worst_thread_cpu = std::max (worst_thread_cpu, block_cpu);
        total_thread_cpu += block_cpu;
    }
    const double cpu = cpu_seconds() - cpu_before;
    const std::size_t processed = block_seconds.size() * (std::size_t)block;

    Result r;
    r.ns_per_sample = 1e9 * cpu / (double)processed;
    r.calling_thread_ns = 1e9 * total_thread_cpu / (double)processed;
    const double budget = block / rate;
    std::sort (block_seconds.begin(), block_seconds.end());
    r.worst_percent = 100.0 * block_seconds.back() / budget;
    r.worst_cpu_percent = 100.0 * worst_thread_cpu / budget;
    r.p99_percent = 100.0 * block_seconds[(std::size_t) (0.99 * (double)(block_seconds.size() - 1))] / budget;
    r.memory = convolver.memory_bytes();

    // Latency: the lag at which the output best matches the direct convolution.
    double peak = 0.0;
    for (std::size_t i = 0; i < Case::window; ++i)
        peak = std::max (peak, std::abs (c.reference_left[i]));
    double best = 1e300;
    for (int lag = 0; lag < Case::max_lag; ++lag)
    {
        double error = 0.0;
        for (std::size_t i = 0; i < Case::window; ++i)
            error = std::max (error,
                              std::abs ((double)out_left[c.window_start + (std::size_t)lag + i] - c.reference_left[i]));
        if (error < best)
        {
            best = error;
            r.latency = lag;
        }
    }
    r.relative_error = best / peak;
    return r;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::ScopedNoDenormals no_denormals;

    // Memory of one engine holding the longest response, before anything else is allocated.
    {
        const auto recording = decaying_noise (524224, 1);
        const auto before = resident_bytes();
        auto wrapped = make_engine_convolver();
        wrapped->prepare (rate, 64, recording, recording);
        std::vector<float> in (48000, 0.1f);
        std::vector<float> out (48000);
        for (int i = 0; i < 48000; i += 64)
            wrapped->process (in.data() + i, in.data() + i, out.data() + i, out.data() + i, 64);
        std::printf ("engine memory with a 524,224-sample response at 48 kHz: %.1f MiB counted (3 kernel sets), "
                     "%.1f MiB resident increase\n\n",
                     (double)wrapped->memory_bytes() / 1048576.0,
                     (double)(resident_bytes() - before) / 1048576.0);
    }

    const std::vector<std::size_t> lengths{40000, 524224};
    const std::vector<int> blocks{32, 64, 512, 4096};

    for (const auto length : lengths)
    {
        const auto recording_left = decaying_noise (length, 11);
        const auto recording_right = decaying_noise (length, 12);
        Case c;
        // What the engine derives at Size 100 with matching rates: the recording two samples late.
        c.h_left = FastConvolution::resample (recording_left, 100.0, 100.0);
        c.h_right = FastConvolution::resample (recording_right, 100.0, 100.0);
        const std::size_t n = length + 48000;
        std::mt19937 random (5);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        c.in_left.resize (n);
        c.in_right.resize (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            c.in_left[i] = noise (random);
            c.in_right[i] = noise (random);
        }
        c.window_start = n - 4096 - Case::window - Case::max_lag;
        direct_window (c);

        std::printf ("response %zu samples, 48 kHz, %zu samples of input\n", length, n);
        std::printf ("%-6s %-17s %10s %9s %8s %9s %8s %8s %8s %10s %10s %10s %9s\n",
                     "block",
                     "convolver",
                     "ns/sample",
                     "caller ns",
                     "worst%",
                     "worstcpu%",
                     "p99%",
                     "latency",
                     "error",
                     "vs zita",
                     "vs JUCE",
                     "vs old",
                     "MiB");
        for (const int block : blocks)
        {
            std::vector<std::unique_ptr<BenchConvolver>> convolvers;
            convolvers.push_back (make_engine_convolver());
            convolvers.push_back (make_zita_convolver());
            convolvers.push_back (make_juce_convolver());
            convolvers.push_back (make_old_design_convolver());
            convolvers.push_back (make_engine_convolver (true));
            // Best of three runs: the machine's own hiccups (other processes, the hypervisor)
            // turn up in single runs as worst blocks that do not repeat; the convolver's do.
            std::vector<Result> results;
            for (std::size_t i = 0; i < convolvers.size(); ++i)
            {
                Result best;
                for (int run = 0; run < runs; ++run)
                {
                    const auto r =
                        measure (*convolvers[i], c, block, recording_left, recording_right, i == 0 || i == 4);
                    if (run == 0)
                        best = r;
                    best.ns_per_sample = std::min (best.ns_per_sample, r.ns_per_sample);
                    best.calling_thread_ns = std::min (best.calling_thread_ns, r.calling_thread_ns);
                    best.worst_percent = std::min (best.worst_percent, r.worst_percent);
                    best.worst_cpu_percent = std::min (best.worst_cpu_percent, r.worst_cpu_percent);
                    best.p99_percent = std::min (best.p99_percent, r.p99_percent);
                    best.relative_error = std::max (best.relative_error, r.relative_error);
                }
                results.push_back (best);
            }
            for (std::size_t i = 0; i < convolvers.size(); ++i)
            {
                const auto& r = results[i];
                std::printf ("%-6d %-17s %10.1f %9.1f %8.2f %9.2f %8.2f",
                             block,
                             convolvers[i]->name().c_str(),
                             r.ns_per_sample,
                             r.calling_thread_ns,
                             r.worst_percent,
                             r.worst_cpu_percent,
                             r.p99_percent);
                // While the Size keeps changing the output follows no single response, and the
                // CPU figure includes the derivations on the engine's own thread.
                if (i == 4)
                    std::printf (" %8s %8s", "-", "-");
                else
                    std::printf (" %8d %8.1e", r.latency, r.relative_error);
                for (std::size_t j = 1; j < 4; ++j)
                    std::printf (" %10.2f", r.ns_per_sample / results[j].ns_per_sample);
                if (r.memory != 0)
                    std::printf (" %9.1f", (double)r.memory / 1048576.0);
                std::printf ("\n");
            }
        }
        std::printf ("\n");
    }
    return 0;
}
