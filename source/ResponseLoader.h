#pragma once

#include "FastConvolution.h"

#include <juce_core/juce_core.h>

#include <atomic>

// Loads the embedded room response of a microphone index into the engine on a thread of its
// own, so neither the window nor the host waits for the decoding and the kernel derivation.
// The audio thread never calls it. Requests overtake each other: only the latest is loaded.
class ResponseLoader : private juce::Thread
{
public:
    explicit ResponseLoader (FastConvolution& engine);
    ~ResponseLoader() override;

    // Loads on the calling thread and returns once the response is in force (at once when it
    // already is), dropping any request still waiting. Any thread but the audio thread.
    void load_now (int index);

    // Any thread but the audio thread: asks for a load and returns at once.
    void request (int index);

    // The index whose response the engine has; -1 before the first load.
    int loaded() const noexcept { return loaded_index.load(); }

    // How many responses have been loaded so far.
    int load_count() const noexcept { return loads.load(); }

    // For tools and tests: waits until no request is pending; false on time-out.
    bool wait_until_idle (int timeout_ms) const;

private:
    void run() override;
    void load (int index);

    FastConvolution& engine;
    std::atomic<int> requested_index{-1};
    std::atomic<int> loaded_index{-1};
    std::atomic<int> loads{0};
    std::atomic<juce::uint64> requests_made{0};
    std::atomic<juce::uint64> requests_done{0};
    juce::WaitableEvent wake_up;
    juce::CriticalSection load_lock;
};
