// What a user does while the transport runs: the audio callback keeps processing on its own
// thread, with automation and bypass, while the message thread opens and closes the window,
// switches the microphone and saves and restores the session.

#include "ConformanceSupport.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
using namespace conformance;

// A host's audio callback: blocks of random sizes (empty ones too) of fresh noise, every
// parameter moved every block and bypass on for two blocks in eight, under the plug-in's
// callback lock as JUCE's players take it. Records the first block that is not finite and bounded.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& plugin_to_play, int channel_count, std::uint32_t seed)
        : plugin (plugin_to_play), channels (channel_count), parameters (parameters_of (plugin_to_play)),
          bypass (plugin_to_play.getBypassParameter()), thread ([this, seed] { run (seed); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    long blocks() const { return block_count.load(); }

    std::string problem() const
    {
        const std::lock_guard<std::mutex> lock (problem_lock);
        return first_problem;
    }

    // Lets the message loop run until the callback has processed `count` more blocks.
    void wait_for_blocks (long count) const
    {
        const auto target = blocks() + count;
        while (blocks() < target)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

private:
    void run (std::uint32_t seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        std::uniform_int_distribution<int> sizes (0, max_block);
        juce::AudioBuffer<float> buffer (channels, max_block);
        juce::MidiBuffer midi;

        while (!stopping)
        {
            const auto size = sizes (random);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, 0, size);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    block.setSample (c, i, noise (random));
            for (auto* parameter : parameters)
                parameter->setValue (value (random));
            if (bypass != nullptr)
                bypass->setValue (block_count % 8 >= 6 ? 1.0f : 0.0f);

            {
                const juce::ScopedLock lock (plugin.getCallbackLock());
                plugin.processBlock (block, midi);
            }

            if (const auto result = finite_and_bounded (block); !result)
            {
                const std::lock_guard<std::mutex> lock (problem_lock);
                if (first_problem.empty())
                    first_problem = "block " + std::to_string (block_count.load()) + ": " + result.message();
            }
            ++block_count;
        }
    }

    juce::AudioPluginInstance& plugin;
    const int channels;
    const std::vector<juce::AudioProcessorParameter*> parameters;
    juce::AudioProcessorParameter* const bypass;
    std::atomic<bool> stopping{false};
    std::atomic<long> block_count{0};
    mutable std::mutex problem_lock;
    std::string first_problem;
    std::thread thread;
};

// JUCE 7.0.5's window for a hosted VST3 answers a ConfigureNotify of the plug-in's window with
// `MessageManager::callAsync ([this] ...)` (XEmbedComponent); closing the window while that
// message waits makes the host call into a deleted component. Hiding the window first raises
// X errors (BadWindow on XQueryTree) that end the process. A person takes longer than this
// between opening, changing and closing a window: the message loop runs for a moment after
// opening and before closing, so that the window's own events are handled while it exists.
void settle_window() { juce::MessageManager::getInstance()->runDispatchLoopUntil (100); }

class WhileAudioRuns : public testing::TestWithParam<HostSetup>
{
protected:
    host::PluginHost plugin_host;
};
} // namespace

// The window is opened on the VST3, the product; the LV2 cases switch microphones and restore
// sessions while audio runs.
TEST_P (WhileAudioRuns, WindowMicrophoneAndSessionChangesLeaveTheAudioSound)
{
    const auto& setup = GetParam();
    auto plugin = load (plugin_host, setup);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    const bool with_window = setup.format == host::Format::vst3;

    {
        AudioThread audio (*plugin, setup.channels, 61);
        audio.wait_for_blocks (10);

        for (int round = 0; round < 3; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> window;
            if (with_window)
            {
                window.reset (plugin->createEditorIfNeeded());
                ASSERT_NE (window, nullptr) << describe (setup);
                window->addToDesktop (0);
                window->setVisible (true);
                settle_window();
                audio.wait_for_blocks (10);
            }

            const auto microphone = 5 + 8 * round;
            ASSERT_TRUE (host::write_plugin_state (
                *plugin, setup.format, state_with_microphone (*plugin, setup.format, microphone)));
            audio.wait_for_blocks (10);
            EXPECT_EQ (microphone_of (host::read_plugin_state (*plugin, setup.format)), microphone)
                << describe (setup) << ", round " << round;

            const auto saved = host::read_plugin_state (*plugin, setup.format);
            ASSERT_TRUE (host::write_plugin_state (*plugin, setup.format, saved));
            audio.wait_for_blocks (10);
            EXPECT_EQ (microphone_of (host::read_plugin_state (*plugin, setup.format)), microphone)
                << describe (setup) << ", round " << round << ", after saving and restoring";

            if (window != nullptr)
            {
                settle_window();
                window.reset();
            }
            audio.wait_for_blocks (10);
        }

        audio.stop();
        EXPECT_EQ (audio.problem(), "") << describe (setup);
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Hosts, WhileAudioRuns, testing::ValuesIn (all_setups()), setup_label);
