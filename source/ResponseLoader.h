#pragma once

#include "FastConvolution.h"
#include "UserResponse.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Loads what the engine plays, on a thread of its own, so neither the window nor the host waits
// for decoding and kernel derivation: an embedded room response by microphone index, or the
// user's own response, already read or still in its file. The audio thread never calls it.
// Requests overtake each other: only the latest is loaded.
class ResponseLoader : private juce::Thread
{
public:
    // What `loaded` says while the user's own response plays.
    static constexpr int own_response = 1000;

    // `on_file_read` hears, on the loader's thread, how each requested file went; a response
    // read from a file is in force by then.
    ResponseLoader (FastConvolution& engine, std::function<void (const UserResponseResult&)> on_file_read);
    ~ResponseLoader() override;

    // Loads on the calling thread and returns once the response is in force (at once when it
    // already is), dropping any request still waiting. Any thread but the audio thread.
    void load_now (int index);
    void load_now (std::shared_ptr<const UserResponse> response);

    // Any thread but the audio thread: asks for a load and returns at once.
    void request (int index);
    void request (std::shared_ptr<const UserResponse> response);
    void request_file (const juce::File& file);

    // The index whose response the engine has, `own_response`, or -1 before the first load.
    int loaded() const noexcept { return loaded_index.load(); }

    // How many responses have been loaded so far.
    int load_count() const noexcept { return loads.load(); }

    // For tools and tests: waits until no request is pending; false on time-out.
    bool wait_until_idle (int timeout_ms) const;

private:
    struct Request
    {
        int microphone = -1;
        std::shared_ptr<const UserResponse> response;
        juce::File file;
    };

    void run() override;
    void load (const Request& request);
    void post (Request request);

    FastConvolution& engine;
    const std::function<void (const UserResponseResult&)> file_read;
    std::mutex pending_lock;
    std::optional<Request> pending;
    std::atomic<int> loaded_index{-1};
    std::shared_ptr<const UserResponse> loaded_response; // under load_lock
    std::atomic<int> loads{0};
    std::atomic<juce::uint64> requests_made{0};
    std::atomic<juce::uint64> requests_done{0};
    juce::WaitableEvent wake_up;
    std::recursive_mutex load_lock;
};
