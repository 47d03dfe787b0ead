// Many LOFTMERE instances in one process, as a host runs them: N plug-in processors (the real
// AudioPluginAudioProcessor) created and prepared one after another, then processed in series
// on one thread. Prints, per setting: create and prepare time per instance (the first and the
// rest), resident memory per instance (the slope of the process's resident set over N), CPU
// per instance per block, and the largest N whose blocks stay within the real-time budget on
// average and at the 99th percentile. See README.md.

#include "FastConvolution.h"
#include "Measures.h"
#include "KernelCache.h"
#include "ParameterIds.h"
#include "PartitionLayout.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using measures::resident_bytes;
using measures::thread_cpu_seconds;
using Clock = std::chrono::steady_clock;

double seconds_since (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// Reading the thread's CPU clock is a system call: about 1.4 µs on a virtual machine, a tenth of
// an instance's block. What reading it around an empty stretch costs, on average, comes off
// every instance's CPU time; the wall-clock time is read inside those reads.
double cpu_clock_cost_seconds()
{
    constexpr int reads = 20000;
    double total = 0.0;
    for (int i = 0; i < reads; ++i)
    {
        const auto cpu_start = thread_cpu_seconds();
        const auto start = Clock::now();
        static_cast<void> (seconds_since (start));
        total += thread_cpu_seconds() - cpu_start;
    }
    return total / reads;
}

// Returns freed memory to the system, so the resident set shows what is held.
extern "C" int malloc_trim (std::size_t);

struct Setting
{
    const char* name;
    double rate;
    int block;
    float size_control; // the Size parameter, 0..100
    int microphone;     // -1: the default one
};

struct Figures
{
    double first_create_ms = 0.0;
    double first_prepare_ms = 0.0;
    double create_ms = 0.0; // median over the instances after the first
    double prepare_ms = 0.0;
    double mib_per_instance = 0.0;
    double first_instance_mib = 0.0;
    double us_per_instance_block = 0.0;
    double budget_us = 0.0;
    int fit_average = 0;
    int fit_p99 = 0;
    int fit_average_apart = 0;
    int fit_p99_apart = 0;
    double cpu_us_per_instance_block = 0.0;
    int cpu_fit_average = 0;
    int cpu_fit_p99 = 0;
    int cpu_fit_average_apart = 0;
    int cpu_fit_p99_apart = 0;
    int kernel_builds = 0;
};

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// Least-squares slope of y over x.
double slope (const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = (double)x.size();
    const double mx = std::accumulate (x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate (y.begin(), y.end(), 0.0) / n;
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0.0 ? sxy / sxx : 0.0;
}

// `clock_cost`: what reading the thread's CPU clock around a block costs, taken off its CPU time.
Figures run (const Setting& setting, int instances, double seconds_of_audio, double clock_cost)
{
    Figures figures;
    const int builds_before = KernelCache::shared().builds();
    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> list;
    std::vector<double> create_ms;
    std::vector<double> prepare_ms;
    std::vector<double> counts;
    std::vector<double> mib;
    malloc_trim (0);
    const auto resident_before = (double)resident_bytes();

    for (int n = 1; n <= instances; ++n)
    {
        auto start = Clock::now();
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        create_ms.push_back (1000.0 * seconds_since (start));

        start = Clock::now();
        if (setting.microphone >= 0)
            processor->select_microphone_now (setting.microphone);
        auto* size =
            processor->parameters.getParameter (juce::String (ParameterIds::size.data(), ParameterIds::size.size()));
        size->setValueNotifyingHost (size->convertTo0to1 (setting.size_control));
        processor->setPlayConfigDetails (2, 2, setting.rate, setting.block);
        processor->prepareToPlay (setting.rate, setting.block);
        prepare_ms.push_back (1000.0 * seconds_since (start));
        list.push_back (std::move (processor));

        malloc_trim (0);
        counts.push_back ((double)n);
        mib.push_back (((double)resident_bytes() - resident_before) / 1048576.0);
    }
    figures.first_create_ms = create_ms.front();
    figures.first_prepare_ms = prepare_ms.front();
    figures.create_ms = median (std::vector<double> (create_ms.begin() + 1, create_ms.end()));
    figures.prepare_ms = median (std::vector<double> (prepare_ms.begin() + 1, prepare_ms.end()));
    figures.first_instance_mib = mib.front();

    // Every instance gets its own noise, as tracks would.
    std::vector<juce::AudioBuffer<float>> inputs;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    const int blocks = (int)std::lround (seconds_of_audio * setting.rate / setting.block);
    for (int n = 0; n < instances; ++n)
    {
        inputs.emplace_back (2, setting.block * 64);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < inputs.back().getNumSamples(); ++i)
                inputs.back().setSample (c, i, noise (random));
    }
    juce::AudioBuffer<float> buffer (2, setting.block);
    juce::MidiBuffer midi;

    // times[b][n]: instance n's share of block b, in microseconds of wall-clock time and of the
    // thread's CPU time (which leaves out the time the machine's other work took the core).
    using Times = std::vector<std::vector<double>>;
    const auto play = [&] (int warm_up, Times& times, Times& cpu_times)
    {
        for (int b = -warm_up; b < (int)times.size(); ++b)
        {
            for (int n = 0; n < instances; ++n)
            {
                const int slice = ((b + warm_up) % 64) * setting.block;
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, inputs[(std::size_t)n], c, slice, setting.block);
                const auto cpu_start = thread_cpu_seconds();
                const auto start = Clock::now();
                list[(std::size_t)n]->processBlock (buffer, midi);
                const double wall = seconds_since (start);
                if (b >= 0)
                {
                    // Never more than passed: in a virtual machine the CPU clock now and then
                    // jumps by milliseconds between two reads microseconds apart.
                    cpu_times[(std::size_t)b][(std::size_t)n] =
                        1e6 * std::clamp (thread_cpu_seconds() - cpu_start - clock_cost, 0.0, wall);
                    times[(std::size_t)b][(std::size_t)n] = 1e6 * wall;
                }
            }
        }
    };
    const Times empty ((std::size_t)blocks, std::vector<double> ((std::size_t)instances));
    Times together = empty;
    Times together_cpu = empty;
    play (std::max (20, blocks / 10), together, together_cpu);

    malloc_trim (0);
    counts.push_back ((double)instances);
    mib.push_back (((double)resident_bytes() - resident_before) / 1048576.0);
    // The slope over N = 1..instances, the last point taken after processing has touched
    // everything the audio thread touches.
    figures.mib_per_instance = slope (counts, mib);

    const auto mean_of = [&] (const Times& times)
    {
        double total = 0.0;
        for (const auto& block : times)
            total += std::accumulate (block.begin(), block.end(), 0.0);
        return total / ((double)blocks * instances);
    };
    figures.us_per_instance_block = mean_of (together);
    figures.cpu_us_per_instance_block = mean_of (together_cpu);
    figures.budget_us = 1e6 * setting.block / setting.rate;

    // The first n instances ran in series in every block: their sum is what n instances cost.
    const auto fits = [&] (const Times& times, int& fit_average, int& fit_p99)
    {
        std::vector<double> sums ((std::size_t)blocks, 0.0);
        for (int n = 1; n <= instances; ++n)
        {
            for (int b = 0; b < blocks; ++b)
                sums[(std::size_t)b] += times[(std::size_t)b][(std::size_t) (n - 1)];
            const double mean = std::accumulate (sums.begin(), sums.end(), 0.0) / blocks;
            auto sorted = sums;
            std::sort (sorted.begin(), sorted.end());
            const double p99 = sorted[(std::size_t) (0.99 * (blocks - 1))];
            if (mean < figures.budget_us)
                fit_average = n;
            if (p99 < figures.budget_us)
                fit_p99 = n;
        }
    };
    fits (together, figures.fit_average, figures.fit_p99);
    fits (together_cpu, figures.cpu_fit_average, figures.cpu_fit_p99);

    // Instances prepared together and started together (a session loading) do their largest
    // transforms in the same blocks. Started apart (tracks added while playing), instance n runs
    // n blocks ahead, which spreads them over the largest level's cycle.
    const int cycle_blocks = std::max (1, partition_layout::largest_block / setting.block);
    for (int n = 0; n < instances; ++n)
        for (int extra = 0; extra < n % cycle_blocks; ++extra)
        {
            buffer.clear();
            list[(std::size_t)n]->processBlock (buffer, midi);
        }
    Times apart = empty;
    Times apart_cpu = empty;
    play (20, apart, apart_cpu);
    fits (apart, figures.fit_average_apart, figures.fit_p99_apart);
    fits (apart_cpu, figures.cpu_fit_average_apart, figures.cpu_fit_p99_apart);

    figures.kernel_builds = KernelCache::shared().builds() - builds_before;
    return figures;
}
} // namespace

int main (int argc, char** argv)
{
    const int instances = argc > 1 ? std::max (2, std::atoi (argv[1])) : 100;
    const double seconds = argc > 2 ? std::max (0.1, std::atof (argv[2])) : 2.0;
    juce::ScopedJuceInitialiser_GUI juce_initialiser;

    const Setting settings[] = {
        {"default settings, 48 kHz, 128-sample blocks", 48000.0, 128, 50.0f, -1},
        {"192 kHz, Size 100, microphone G, 64-sample blocks", 192000.0, 64, 100.0f, 2},
    };
    std::printf ("%d instances processed in series on one thread, %.1f s of audio each\n", instances, seconds);
    const double clock_cost = cpu_clock_cost_seconds();
    std::printf ("reading the thread's CPU clock costs %.2f us, taken off each instance's CPU time per block\n\n",
                 1e6 * clock_cost);
    std::vector<std::pair<const Setting*, Figures>> results;
    for (const auto& setting : settings)
        results.emplace_back (&setting, run (setting, instances, seconds, clock_cost));

    const auto bound = [instances] (int n) { return (n >= instances ? ">= " : "") + std::to_string (n); };
    std::printf ("| setting | create, first (ms) | prepare, first (ms) | create, next (ms) | prepare, next (ms) "
                 "| first instance (MiB) | MiB per instance | kernel sets built |\n");
    std::printf ("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [setting, f] : results)
        std::printf ("| %s | %.1f | %.1f | %.2f | %.2f | %.1f | %.2f | %d |\n",
                     setting->name,
                     f.first_create_ms,
                     f.first_prepare_ms,
                     f.create_ms,
                     f.prepare_ms,
                     f.first_instance_mib,
                     f.mib_per_instance,
                     f.kernel_builds);

    std::printf ("\nInstances within the block budget (mean / 99th percentile of the blocks), started together "
                 "and started apart, by wall-clock time and by the thread's CPU time:\n\n");
    std::printf ("| setting | budget (µs) | µs per instance per block (wall / CPU) | together, wall | together, CPU "
                 "| apart, wall | apart, CPU |\n");
    std::printf ("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [setting, f] : results)
        std::printf ("| %s | %.0f | %.1f / %.1f | %s / %s | %s / %s | %s / %s | %s / %s |\n",
                     setting->name,
                     f.budget_us,
                     f.us_per_instance_block,
                     f.cpu_us_per_instance_block,
                     bound (f.fit_average).c_str(),
                     bound (f.fit_p99).c_str(),
                     bound (f.cpu_fit_average).c_str(),
                     bound (f.cpu_fit_p99).c_str(),
                     bound (f.fit_average_apart).c_str(),
                     bound (f.fit_p99_apart).c_str(),
                     bound (f.cpu_fit_average_apart).c_str(),
                     bound (f.cpu_fit_p99_apart).c_str());
    return 0;
}
