// Many LOFTMERE instances in one process, as a host runs them: N plug-in processors (the real
// AudioPluginAudioProcessor) created and prepared one after another, then processed in series
// on one thread. Prints, per setting: create and prepare time per instance (the first and the
// rest), resident memory per instance (the slope of the process's resident set over N), CPU
// per instance per block, and the largest N whose blocks stay within the real-time budget on
// average and at the 99th percentile. See README.md.

#include "FastConvolution.h"
#include "KernelCache.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double seconds_since (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

std::size_t resident_bytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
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

Figures run (const Setting& setting, int instances, double seconds_of_audio)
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

    // times[b][n]: instance n's share of block b, in microseconds.
    std::vector<std::vector<double>> times ((std::size_t)blocks, std::vector<double> ((std::size_t)instances));
    const int warm_up = std::max (20, blocks / 10);
    for (int b = -warm_up; b < blocks; ++b)
    {
        for (int n = 0; n < instances; ++n)
        {
            const int slice = ((b + warm_up) % 64) * setting.block;
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, inputs[(std::size_t)n], c, slice, setting.block);
            const auto start = Clock::now();
            list[(std::size_t)n]->processBlock (buffer, midi);
            if (b >= 0)
                times[(std::size_t)b][(std::size_t)n] = 1e6 * seconds_since (start);
        }
    }
    malloc_trim (0);
    counts.push_back ((double)instances);
    mib.push_back (((double)resident_bytes() - resident_before) / 1048576.0);
    // The slope over N = 1..instances, the last point taken after processing has touched
    // everything the audio thread touches.
    figures.mib_per_instance = slope (counts, mib);

    double total = 0.0;
    for (const auto& block : times)
        total += std::accumulate (block.begin(), block.end(), 0.0);
    figures.us_per_instance_block = total / ((double)blocks * instances);
    figures.budget_us = 1e6 * setting.block / setting.rate;

    // The first N instances ran in series in every block: their sum is what N instances cost.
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
            figures.fit_average = n;
        if (p99 < figures.budget_us)
            figures.fit_p99 = n;
    }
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
    std::printf ("%d instances processed in series on one thread, %.1f s of audio each\n\n", instances, seconds);
    std::printf ("| setting | create, first (ms) | prepare, first (ms) | create, next (ms) | prepare, next (ms) "
                 "| first instance (MiB) | MiB per instance | µs per instance per block | budget (µs) "
                 "| N within budget, average | N within budget, p99 | kernel sets built |\n");
    std::printf ("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& setting : settings)
    {
        const auto f = run (setting, instances, seconds);
        const auto bound = [instances] (int n)
        { return n >= instances ? ">=" + std::to_string (n) : std::to_string (n); };
        std::printf ("| %s | %.1f | %.1f | %.2f | %.2f | %.1f | %.2f | %.1f | %.1f | %s | %s | %d |\n",
                     setting.name,
                     f.first_create_ms,
                     f.first_prepare_ms,
                     f.create_ms,
                     f.prepare_ms,
                     f.first_instance_mib,
                     f.mib_per_instance,
                     f.us_per_instance_block,
                     f.budget_us,
                     bound (f.fit_average).c_str(),
                     bound (f.fit_p99).c_str(),
                     f.kernel_builds);
        std::fflush (stdout);
    }
    return 0;
}
