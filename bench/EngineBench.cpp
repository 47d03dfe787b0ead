// Measures the LOFTMERE convolution engine against zita-convolver, JUCE's Convolution and the
// engine's earlier design on the same input and responses: CPU per stereo sample, worst and
// 99th-percentile block time against the block's real-time budget, latency, error against
// direct convolution and memory per instance. Then true stereo: the engine with four responses
// against itself with two and against zita-convolver with four. Run it on a quiet machine; see
// README.md.

#include "FastConvolution.h"
#include "Measures.h"
#include "OldDesignConvolver.h"
#include "ReferenceConvolvers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using measures::resident_bytes;
using measures::thread_cpu_seconds;
using measures::cpu_seconds;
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
    // 2 responses (left to left, right to right) or 4 for true stereo (left to left, left to
    // right, right to left, right to right).
    std::vector<std::vector<float>> h;
    std::vector<float> in_left;
    std::vector<float> in_right;
    std::size_t window_start = 0;
    static constexpr std::size_t window = 256;
    static constexpr int max_lag = 300;
    // Direct convolution of each output over [window_start, + window + max_lag).
    std::array<std::vector<double>, 2> reference;
};

Case make_case (std::vector<std::vector<float>> responses)
{
    Case c;
    c.h = std::move (responses);
    const std::size_t n = c.h[0].size() + 48000;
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

    const std::size_t count = Case::window + Case::max_lag;
    const bool true_stereo = c.h.size() == 4;
    for (auto& output : c.reference)
        output.assign (count, 0.0);
    for (std::size_t p = 0; p < c.h.size(); ++p)
    {
        const auto& x = (true_stereo ? p / 2 : p) == 0 ? c.in_left : c.in_right;
        auto& y = c.reference[true_stereo ? p % 2 : p];
        const auto& h = c.h[p];
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::size_t t = c.window_start + i;
            double sum = 0.0;
            for (std::size_t k = 0; k < h.size() && k <= t; ++k)
                sum += (double)h[k] * (double)x[t - k];
            y[i] += sum;
        }
    }
    return c;
}

// Reading a thread's CPU clock is a system call (about 1.4 µs on a virtual machine), as long as
// a whole 32-sample block of the engine: `per_block_cpu` reads it around every block for the
// worst block's CPU time and spoils the CPU totals, so the totals come from passes without it.
Result measure (BenchConvolver& convolver, const Case& c, int block, bool per_block_cpu)
{
    if (c.h.size() == 2)
        convolver.prepare (rate, block, c.h[0], c.h[1]);
    else if (!convolver.prepare_true_stereo (rate, block, c.h))
        throw std::runtime_error (convolver.name() + " has no true stereo");

    const std::size_t n = c.in_left.size();
    std::vector<float> out_left (n);
    std::vector<float> out_right (n);
    std::vector<double> block_seconds;
    block_seconds.reserve (n / (std::size_t)block + 1);
    double worst_thread_cpu = 0.0;

    const double cpu_before = cpu_seconds();
    const double thread_cpu_before = thread_cpu_seconds();
    for (std::size_t start = 0; start + (std::size_t)block <= n; start += (std::size_t)block)
    {
        const double c0 = per_block_cpu ? thread_cpu_seconds() : 0.0;
        const auto t0 = std::chrono::steady_clock::now();
        convolver.process (c.in_left.data() + start,
                           c.in_right.data() + start,
                           out_left.data() + start,
                           out_right.data() + start,
                           block);
        const auto t1 = std::chrono::steady_clock::now();
        block_seconds.push_back (std::chrono::duration<double> (t1 - t0).count());
        // A thread cannot use more CPU time than passes: in a virtual machine its CPU clock
        // now and then jumps by milliseconds between two reads microseconds apart.
        if (per_block_cpu)
            worst_thread_cpu = std::max (worst_thread_cpu, std::min (thread_cpu_seconds() - c0, block_seconds.back()));
    }
    const double total_thread_cpu = thread_cpu_seconds() - thread_cpu_before;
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

    // Latency: the lag at which both outputs best match the direct convolution.
    double peak = 0.0;
    for (const auto& reference : c.reference)
        for (std::size_t i = 0; i < Case::window; ++i)
            peak = std::max (peak, std::abs (reference[i]));
    double best = 1e300;
    for (int lag = 0; lag < Case::max_lag; ++lag)
    {
        double error = 0.0;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& out = channel == 0 ? out_left : out_right;
            for (std::size_t i = 0; i < Case::window; ++i)
                error = std::max (error,
                                  std::abs ((double)out[c.window_start + (std::size_t)lag + i] -
                                            c.reference[(std::size_t)channel][i]));
        }
        if (error < best)
        {
            best = error;
            r.latency = lag;
        }
    }
    r.relative_error = best / peak;
    return r;
}

// Best of three runs: the machine's own hiccups (other processes, the hypervisor) turn up in
// single runs as worst blocks that do not repeat; the convolver's do. The runs take turns over
// the convolvers, so a stretch of load on the machine weighs on all of them alike rather than
// on whichever ran then.
std::vector<Result> best_of_runs (const std::vector<BenchConvolver*>& convolvers, const Case& c, int block)
{
    std::vector<Result> best (convolvers.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t i = 0; i < convolvers.size(); ++i)
        {
            const auto r = measure (*convolvers[i], c, block, false);
            auto& b = best[i];
            if (run == 0)
                b = r;
            b.ns_per_sample = std::min (b.ns_per_sample, r.ns_per_sample);
            b.calling_thread_ns = std::min (b.calling_thread_ns, r.calling_thread_ns);
            b.worst_percent = std::min (b.worst_percent, r.worst_percent);
            b.p99_percent = std::min (b.p99_percent, r.p99_percent);
            b.relative_error = std::max (b.relative_error, r.relative_error);
        }
    // One more pass each for the worst block's CPU time; its clock reads lie outside the
    // blocks' wall times, so those count too.
    for (std::size_t i = 0; i < convolvers.size(); ++i)
    {
        const auto timed = measure (*convolvers[i], c, block, true);
        auto& b = best[i];
        b.worst_cpu_percent = timed.worst_cpu_percent;
        b.worst_percent = std::min (b.worst_percent, timed.worst_percent);
        b.p99_percent = std::min (b.p99_percent, timed.p99_percent);
    }
    return best;
}

void print_header (const std::vector<std::string>& ratio_names)
{
    std::printf ("%-6s %-20s %10s %9s %8s %9s %8s %8s %8s",
                 "block",
                 "convolver",
                 "ns/sample",
                 "caller ns",
                 "worst%",
                 "worstcpu%",
                 "p99%",
                 "latency",
                 "error");
    for (const auto& name : ratio_names)
        std::printf (" %10s", name.c_str());
    std::printf (" %9s\n", "MiB");
}

// `compared`: the output follows the response, so latency and error mean something.
void print_row (int block,
                const BenchConvolver& convolver,
                const Result& r,
                bool compared,
                const std::vector<const Result*>& references)
{
    std::printf ("%-6d %-20s %10.1f %9.1f %8.2f %9.2f %8.2f",
                 block,
                 convolver.name().c_str(),
                 r.ns_per_sample,
                 r.calling_thread_ns,
                 r.worst_percent,
                 r.worst_cpu_percent,
                 r.p99_percent);
    if (compared)
        std::printf (" %8d %8.1e", r.latency, r.relative_error);
    else
        std::printf (" %8s %8s", "-", "-");
    for (const auto* reference : references)
        std::printf (" %10.2f", r.ns_per_sample / reference->ns_per_sample);
    if (r.memory != 0)
        std::printf (" %9.1f", (double)r.memory / 1048576.0);
    std::printf ("\n");
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    // Sections to run: "stereo", "true-stereo" (both without arguments), and "long" or "short"
    // for the longest or the shorter response only.
    const auto asked = [&] (const std::string& name)
    {
        for (int i = 1; i < argc; ++i)
            if (argv[i] == name)
                return true;
        return false;
    };
    const bool only_long = asked ("long");
    const bool only_short = asked ("short");
    // "engine-only": the engine alone, for comparing two builds of it (see README.md).
    const bool engine_only = asked ("engine-only");
    const bool all_sections = !asked ("stereo") && !asked ("true-stereo");

    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::ScopedNoDenormals no_denormals;

    // Memory of one engine holding the longest response, before anything else is allocated.
    for (const int paths : {2, 4})
    {
        const std::vector<std::vector<float>> responses ((std::size_t)paths, decaying_noise (524224, 1));
        const auto before = resident_bytes();
        auto wrapped = make_engine_convolver();
        if (paths == 2)
            wrapped->prepare (rate, 64, responses[0], responses[1]);
        else
            wrapped->prepare_true_stereo (rate, 64, responses);
        std::vector<float> in (48000, 0.1f);
        std::vector<float> out (48000);
        for (int i = 0; i < 48000; i += 64)
            wrapped->process (in.data() + i, in.data() + i, out.data() + i, out.data() + i, 64);
        std::printf ("engine memory with a 524,224-sample %s response at 48 kHz: %.1f MiB counted (3 kernel sets), "
                     "%.1f MiB resident increase\n",
                     paths == 2 ? "stereo" : "true-stereo",
                     (double)wrapped->memory_bytes() / 1048576.0,
                     (double)(resident_bytes() - before) / 1048576.0);
    }
    std::printf ("\n");

    const std::vector<std::size_t> lengths =
        only_long ? std::vector<std::size_t>{524224}
                  : (only_short ? std::vector<std::size_t>{40000} : std::vector<std::size_t>{40000, 524224});
    const std::vector<int> blocks{32, 64, 128, 512, 4096};

    for (const auto length : lengths)
    {
        if (!all_sections && !asked ("stereo"))
            break;
        const auto c = make_case ({decaying_noise (length, 11), decaying_noise (length, 12)});
        std::printf ("response %zu samples, 48 kHz, %zu samples of input\n", length, c.in_left.size());
        print_header ({"vs zita", "vs zita128", "vs zita256", "vs JUCE", "vs old"});
        for (const int block : blocks)
        {
            if (engine_only)
            {
                auto engine = make_engine_convolver();
                const auto result = best_of_runs ({engine.get()}, c, block).front();
                print_row (block, *engine, result, true, {});
                continue;
            }
            // zita-convolver with 64-, 128- and 256-sample partitions: the latencies a user may
            // accept instead of the engine's none.
            std::vector<std::unique_ptr<BenchConvolver>> convolvers;
            convolvers.push_back (make_engine_convolver());
            convolvers.push_back (make_zita_convolver (64));
            convolvers.push_back (make_zita_convolver (128));
            convolvers.push_back (make_zita_convolver (256));
            convolvers.push_back (make_juce_convolver());
            convolvers.push_back (make_old_design_convolver());
            convolvers.push_back (make_engine_convolver (true));
            std::vector<BenchConvolver*> taking_turns;
            for (auto& convolver : convolvers)
                taking_turns.push_back (convolver.get());
            const auto results = best_of_runs (taking_turns, c, block);
            // While the Size keeps changing the output follows no single response, and the
            // CPU figure includes the derivations on the engine's own thread.
            for (std::size_t i = 0; i < convolvers.size(); ++i)
                print_row (block,
                           *convolvers[i],
                           results[i],
                           i != 6,
                           {&results[1], &results[2], &results[3], &results[4], &results[5]});
        }
        std::printf ("\n");
    }

    // True stereo against the stereo engine holding two of its four responses, on the same
    // input, and against zita-convolver with a response for each of its 2 x 2 input and output
    // pairs.
    for (const auto length : lengths)
    {
        if (!all_sections && !asked ("true-stereo"))
            break;
        const auto true_stereo = make_case ({decaying_noise (length, 21),
                                             decaying_noise (length, 22),
                                             decaying_noise (length, 23),
                                             decaying_noise (length, 24)});
        const auto stereo = make_case ({true_stereo.h[0], true_stereo.h[3]});
        std::printf ("true stereo, responses of %zu samples, 48 kHz, %zu samples of input\n",
                     length,
                     true_stereo.in_left.size());
        print_header ({"vs stereo", "vs zita TS"});
        for (const int block : blocks)
        {
            auto engine = make_engine_convolver();
            auto engine_true_stereo = make_engine_convolver();
            auto zita_true_stereo = make_zita_convolver();
            auto fading_true_stereo = make_engine_convolver (true);
            // The stereo engine plays two of the four responses on the same input.
            const auto stereo_result = best_of_runs ({engine.get()}, stereo, block).front();
            const auto results =
                best_of_runs ({engine_true_stereo.get(), zita_true_stereo.get(), fading_true_stereo.get()}, true_stereo, block);
            const auto& true_stereo_result = results[0];
            const auto& zita_result = results[1];
            const auto& fading_result = results[2];
            const std::vector<const Result*> references{&stereo_result, &zita_result};
            print_row (block, *engine, stereo_result, true, references);
            print_row (block, *engine_true_stereo, true_stereo_result, true, references);
            print_row (block, *zita_true_stereo, zita_result, true, references);
            print_row (block, *fading_true_stereo, fading_result, false, references);
        }
        std::printf ("\n");
    }
    return 0;
}
