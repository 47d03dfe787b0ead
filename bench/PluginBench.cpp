// Measures what one LOFTMERE instance costs at its default settings (default microphone, Size
// 50, Mix 25, Drive 0, Low Cut 20 Hz, High Cut 20 kHz, no pre-delay, gains 0 dB) at 48 kHz:
// the whole processor, the convolution engine alone on the same response, the chain alone
// (no response loaded, so the engine only writes silence) and the chain as it was before it
// worked block-wise (ReferenceChain, kept beside the tests), alone and with the same response.
// Each figure is CPU time of the calling thread per stereo sample, best of several runs taken
// in turn. Also prints how far the processor's output lies from the earlier chain's on the
// same room. See README.md.

#include "BinaryData.h"
#include "Microphones.h"
#include "Measures.h"
#include "PluginProcessor.h"
#include "ReferenceChain.h"
#include "SignalChain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
using measures::thread_cpu_seconds;
constexpr double rate = 48000.0;
constexpr int seconds = 8;
constexpr int warm_up = 48000; // every smoother at rest, the engine's levels all running
constexpr int runs = 9;

juce::AudioBuffer<float> noise (int length)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, sample (random));
    return buffer;
}

bool load_default_room (FastConvolution& engine)
{
    int size = 0;
    const auto* data =
        BinaryData::getNamedResource (Microphones::table[(size_t)Microphones::default_index].resource, size);
    return data != nullptr && engine.load_ir (data, (size_t)size);
}

// Something that processes a stereo buffer block by block, timed over the part after the
// warm-up.
struct Subject
{
    const char* name;
    std::function<void (juce::AudioBuffer<float>&)> process_block;
};

double
ns_per_sample (Subject& subject, const juce::AudioBuffer<float>& input, int block, juce::AudioBuffer<float>* output)
{
    auto buffer = input;
    double started = 0.0;
    int timed = 0;
    for (int start = 0; start + block <= buffer.getNumSamples(); start += block)
    {
        if (start >= warm_up && timed == 0)
            started = thread_cpu_seconds();
        if (start >= warm_up)
            timed += block;
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, block);
        subject.process_block (view);
    }
    const auto elapsed = thread_cpu_seconds() - started;
    if (output != nullptr)
        *output = buffer;
    return elapsed * 1e9 / (double)timed;
}

struct Instances
{
    explicit Instances (int block)
    {
        processor.prepareToPlay (rate, block);
        processor.wait_for_response();

        engine_owner.prepareToPlay (rate, block);
        engine_owner.wait_for_response();
        engine_input.resize ((size_t)block);
        engine_output.resize ((size_t)block);

        silent_chain.prepare (rate, block, {});
        old_silent_chain.prepare (rate, block, {});
        load_default_room (old_chain.engine);
        old_chain.prepare (rate, block, {});
    }

    AudioPluginAudioProcessor processor;
    AudioPluginAudioProcessor engine_owner;
    std::vector<StereoSample> engine_input, engine_output;
    SignalChain silent_chain;
    reference_chain::ReferenceChain old_silent_chain;
    reference_chain::ReferenceChain old_chain;
    FFT input_feed, output_feed;
    juce::MidiBuffer midi;
};

template <typename Chain>
void run_chain (Chain& chain, juce::AudioBuffer<float>& block, FFT& input_feed, FFT& output_feed)
{
    juce::ScopedNoDenormals no_denormals;
    chain.update ({});
    chain.process (block, 1, input_feed, output_feed);
}

void measure (int block)
{
    Instances instances (block);
    const auto input = noise ((int)rate * seconds);

    Subject subjects[]{
        {"processor, whole", [&] (auto& b) { instances.processor.processBlock (b, instances.midi); }},
        {"engine alone, same room",
         [&] (auto& b)
         {
             juce::ScopedNoDenormals no_denormals;
             const auto n = b.getNumSamples();
             for (int i = 0; i < n; ++i)
                 instances.engine_input[(size_t)i] = {b.getSample (0, i), b.getSample (1, i)};
             instances.engine_owner.engine().process (instances.engine_input.data(), instances.engine_output.data(), n);
         }},
        // Without a response the engine still runs its transforms, on empty kernels.
        {"chain alone (no response)",
         [&] (auto& b) { run_chain (instances.silent_chain, b, instances.input_feed, instances.output_feed); }},
        {"earlier chain alone (no response)",
         [&] (auto& b) { run_chain (instances.old_silent_chain, b, instances.input_feed, instances.output_feed); }},
        {"earlier chain, same room",
         [&] (auto& b) { run_chain (instances.old_chain, b, instances.input_feed, instances.output_feed); }},
    };

    std::vector<double> best (std::size (subjects), 1e300);
    juce::AudioBuffer<float> new_output, old_output;
    for (int run = 0; run < runs; ++run)
    {
        // The first run of each starts from the freshly prepared state: its outputs compare.
        for (std::size_t s = 0; s < std::size (subjects); ++s)
        {
            auto* output = run == 0 && s == 0 ? &new_output : run == 0 && s == 4 ? &old_output : nullptr;
            best[s] = std::min (best[s], ns_per_sample (subjects[s], input, block, output));
        }
    }

    double peak = 0.0, worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < old_output.getNumSamples(); ++i)
        {
            peak = std::max (peak, (double)std::abs (old_output.getSample (c, i)));
            worst = std::max (worst, (double)std::abs (new_output.getSample (c, i) - old_output.getSample (c, i)));
        }

    // The chain's share: the whole minus the engine alone on the same room.
    const auto chain_share = best[0] - best[1];
    const auto earlier_share = best[4] - best[1];
    std::printf ("| %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.1f | %.1f | %.1e (peak %.2f) |\n",
                 block,
                 best[0],
                 best[1],
                 chain_share,
                 best[4],
                 earlier_share,
                 earlier_share / chain_share,
                 best[4] / best[0],
                 best[2],
                 best[3],
                 worst / peak,
                 peak);
    std::fflush (stdout);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    std::printf ("ns per stereo sample at 48 kHz, default settings, best of %d runs of %d s\n\n", runs, seconds - 1);
    std::printf ("| block | processor | engine alone | chain share | earlier chain + engine | earlier chain share | "
                 "share ratio | whole ratio | chain, no response | earlier chain, no response | output vs earlier |\n");
    std::printf ("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto block : {128, 32, 512})
        measure (block);
    return 0;
}
