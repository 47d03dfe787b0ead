#include "ReferenceConvolvers.h"

#include "FastConvolution.h"

#include <juce_dsp/juce_dsp.h>
#include <zita-convolver.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace
{
class EngineConvolver final : public BenchConvolver
{
public:
    explicit EngineConvolver (bool size_changes) : changing_size (size_changes) {}
    std::string name() const override
    {
        if (changing_size)
            return true_stereo ? "engine TS, fading" : "engine, fading";
        return true_stereo ? "engine, true stereo" : "LOFTMERE engine";
    }

    void prepare (double rate, int block, const std::vector<float>& left, const std::vector<float>& right) override
    {
        load (rate, block, {left, right});
    }

    bool prepare_true_stereo (double rate, int block, const std::vector<std::vector<float>>& paths) override
    {
        load (rate, block, paths);
        return true;
    }

    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int count) override
    {
        if ((std::size_t)count > in.size())
        {
            in.resize ((std::size_t)count);
            out.resize ((std::size_t)count);
        }
        for (int i = 0; i < count; ++i)
            in[(std::size_t)i] = {in_left[i], in_right[i]};
        if (changing_size)
        {
            engine.stretch (100.0, base_size * ((samples / 12000) % 2 == 0 ? 1.0 : 1.02), false);
            samples += (std::size_t)count;
        }
        engine.process (in.data(), out.data(), count);
        for (int i = 0; i < count; ++i)
        {
            out_left[i] = (float)(out[(std::size_t)i].left * gain);
            out_right[i] = (float)(out[(std::size_t)i].right * gain);
        }
    }

    std::size_t memory_bytes() const override { return engine.memory_bytes(); }

private:
    void load (double rate, int block, std::vector<std::vector<float>> channels)
    {
        // A recording at the host rate and Size 100 is the kernel itself.
        engine.prepare (rate, block, base_size);
        true_stereo = channels.size() == 4;
        if (!engine.load_response ({std::move (channels), rate}))
            throw std::runtime_error ("engine refused the response");
        // Undo the product's wet level so every convolver is compared on h alone.
        gain = 1.0 / (FastConvolution::output_gain (rate, base_size) * FastConvolution::recording_gain (rate));
        engine.reset();
        in.resize ((std::size_t)block);
        out.resize ((std::size_t)block);
    }

    FastConvolution engine;
    std::vector<StereoSample> in;
    std::vector<StereoSample> out;
    double gain = 1.0;
    bool changing_size = false;
    bool true_stereo = false;
    double base_size = 100.0;
    std::size_t samples = 0;
};

class ZitaConvolver final : public BenchConvolver
{
public:
    explicit ZitaConvolver (int smallest_partition) : quantum (smallest_partition) {}
    ~ZitaConvolver() override { stop(); }
    std::string name() const override
    {
        const auto suffix = quantum == 64 ? std::string() : " " + std::to_string (quantum);
        return (true_stereo ? "zita, true stereo" : "zita-convolver") + suffix;
    }

    void prepare (double, int, const std::vector<float>& left, const std::vector<float>& right) override
    {
        load ({left, right});
    }

    bool prepare_true_stereo (double, int, const std::vector<std::vector<float>>& paths) override
    {
        load (paths);
        return true;
    }

private:
    void load (const std::vector<std::vector<float>>& paths)
    {
        stop();
        copies = paths;
        true_stereo = paths.size() == 4;
        const auto length = (unsigned)paths[0].size();
        if (convolver.configure (2, 2, length, quantum, quantum, Convproc::MAXPART, 0.5f) != 0)
            throw std::runtime_error ("zita-convolver: configure failed");
        // Path p runs from input p / 2 to output p % 2 in true stereo, from input p to output p
        // otherwise.
        for (unsigned p = 0; p < (unsigned)copies.size(); ++p)
        {
            const unsigned input = true_stereo ? p / 2 : p;
            const unsigned output = true_stereo ? p % 2 : p;
            if (convolver.impdata_create (input, output, 1, copies[p].data(), 0, (int)length) != 0)
                throw std::runtime_error ("zita-convolver: impdata_create failed");
        }

        const int top = sched_get_priority_max (SCHED_FIFO);
        if (convolver.start_process (top - 10, SCHED_FIFO) == 0)
            policy = "SCHED_FIFO";
        else
        {
            convolver.stop_process();
            while (!convolver.check_stop())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            if (convolver.start_process (0, SCHED_OTHER) != 0)
                throw std::runtime_error ("zita-convolver: start_process failed with both policies");
            policy = "SCHED_OTHER";
        }
        if (convolver.state() != Convproc::ST_PROC)
            throw std::runtime_error ("zita-convolver: not processing after start_process");
        static bool reported = false;
        if (!std::exchange (reported, true))
            std::printf ("zita-convolver worker threads run with %s\n", policy.c_str());

        pending_in = 0;
        // One quantum of output is always buffered, so any host block can be answered.
        fifo_out[0].assign ((std::size_t)quantum, 0.0f);
        fifo_out[1].assign ((std::size_t)quantum, 0.0f);
        read_at = 0;
        started = true;
    }

public:
    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int count) override
    {
        const float* in[] = {in_left, in_right};
        float* out[] = {out_left, out_right};
        for (int i = 0; i < count; ++i)
        {
            convolver.inpdata (0)[pending_in] = in[0][i];
            convolver.inpdata (1)[pending_in] = in[1][i];
            if (++pending_in == quantum)
            {
                // Synchronous: waits for late worker threads instead of dropping their part.
                convolver.process (true);
                for (int c = 0; c < 2; ++c)
                    fifo_out[(std::size_t)c].insert (fifo_out[(std::size_t)c].end(),
                                                     convolver.outdata ((unsigned)c),
                                                     convolver.outdata ((unsigned)c) + quantum);
                pending_in = 0;
            }
            for (int c = 0; c < 2; ++c)
                out[c][i] = fifo_out[(std::size_t)c][read_at];
            ++read_at;
        }
        if (read_at >= 8192)
        {
            for (auto& f : fifo_out)
                f.erase (f.begin(), f.begin() + (long)read_at);
            read_at = 0;
        }
    }

    std::string policy;

private:
    void stop()
    {
        if (!started)
            return;
        convolver.stop_process();
        while (!convolver.check_stop())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        convolver.cleanup();
        started = false;
    }

    const int quantum;
    Convproc convolver;
    std::vector<std::vector<float>> copies;
    bool true_stereo = false;
    std::array<std::vector<float>, 2> fifo_out;
    std::size_t read_at = 0;
    int pending_in = 0;
    bool started = false;
};

class JuceConvolver final : public BenchConvolver
{
public:
    std::string name() const override { return "JUCE Convolution"; }

    void prepare (double rate, int block, const std::vector<float>& left, const std::vector<float>& right) override
    {
        convolution = std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform{256});
        convolution->prepare ({rate, (juce::uint32)block, 2});
        juce::AudioBuffer<float> response (2, (int)left.size());
        response.copyFrom (0, 0, left.data(), (int)left.size());
        response.copyFrom (1, 0, right.data(), (int)right.size());
        convolution->loadImpulseResponse (std::move (response),
                                          rate,
                                          juce::dsp::Convolution::Stereo::yes,
                                          juce::dsp::Convolution::Trim::no,
                                          juce::dsp::Convolution::Normalise::no);

        // The response is installed by a background thread and then faded in while processing.
        juce::AudioBuffer<float> silence (2, block);
        for (int i = 0; convolution->getCurrentIRSize() != (int)left.size() || i < 200; ++i)
        {
            silence.clear();
            juce::dsp::AudioBlock<float> audio (silence);
            convolution->process (juce::dsp::ProcessContextReplacing<float> (audio));
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        convolution->reset();
        buffer.setSize (2, block);
    }

    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int count) override
    {
        buffer.setSize (2, count, false, false, true);
        buffer.copyFrom (0, 0, in_left, count);
        buffer.copyFrom (1, 0, in_right, count);
        juce::dsp::AudioBlock<float> audio (buffer);
        convolution->process (juce::dsp::ProcessContextReplacing<float> (audio));
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + count, out_left);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + count, out_right);
    }

private:
    std::unique_ptr<juce::dsp::Convolution> convolution;
    juce::AudioBuffer<float> buffer;
};
} // namespace

std::unique_ptr<BenchConvolver> make_engine_convolver (bool changing_size)
{
    return std::make_unique<EngineConvolver> (changing_size);
}
std::unique_ptr<BenchConvolver> make_zita_convolver (int smallest_partition)
{
    return std::make_unique<ZitaConvolver> (smallest_partition);
}
std::unique_ptr<BenchConvolver> make_juce_convolver() { return std::make_unique<JuceConvolver>(); }
