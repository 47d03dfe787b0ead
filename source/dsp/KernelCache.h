#pragma once

#include "KernelSet.h"
#include "ResponseDecoding.h"

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

// Derived kernel sets shared between engines: every engine that plays the same recording at the
// same host rate and Size plays one read-only set, built once.
//
// A set is keyed by the recording (a RecordingPool entry, which the key keeps alive, so its
// address cannot name another recording meanwhile), the host rate and the Size base and value
// exactly as the derivation uses them. Besides the sets engines hold, the cache keeps the
// `kept_sets` it handed out last (up to `kept_bytes`): a new instance derives for its
// constructor's defaults, then for a restored session, then for the host's rate, and each of
// those steps finds what the instance before it built. Any other set is freed with its last
// reference. Engines hand their references to the audio thread in KernelHandles and take them
// back through KernelHandover, so the last reference is always dropped on a non-audio thread.
//
// Two threads asking for the same key at once get the same set: the first builds it, the
// second waits for that build, off the audio thread.
//
// Threads: any non-audio thread. The audio thread never calls it.
class KernelCache
{
public:
    struct Key
    {
        std::shared_ptr<const response_decoding::Recording> recording;
        double host_rate = 0.0;
        double base = 100.0;
        double size = 100.0;

        bool operator<(const Key& other) const noexcept
        {
            return std::tie (recording, host_rate, base, size) <
                   std::tie (other.recording, other.host_rate, other.base, other.size);
        }
    };

    using Shared = std::shared_ptr<const KernelSet>;
    using Builder = std::function<std::unique_ptr<KernelSet>()>;
    // Hears of every set the cache frees, on the thread that frees it (for tests).
    using ReleaseObserver = std::function<void (const KernelSet&)>;

    static constexpr std::size_t default_kept_bytes = 32u << 20;
    static constexpr std::size_t kept_sets = 4;

    explicit KernelCache (std::size_t kept_bytes = default_kept_bytes, ReleaseObserver observer = {})
        : keep_bytes (kept_bytes), on_release (std::make_shared<const ReleaseObserver> (std::move (observer)))
    {
    }

    KernelCache (const KernelCache&) = delete;
    KernelCache& operator= (const KernelCache&) = delete;

    // The process-wide cache the engines use unless given another.
    static KernelCache& shared();

    // The set for `key`: one already held by someone, the one being built for it now (waiting
    // for it), or a new one from `build`. An exception from `build` reaches every caller
    // waiting for that build and leaves nothing behind.
    Shared find_or_build (const Key& key, const Builder& build);

    // Engines using the cache come and go: when the last one goes, the kept sets go with it,
    // so a host that has removed every instance holds no kernels.
    void engine_added();
    void engine_removed();

    // Sets built so far, and sets alive now (for tests and the benchmark).
    int builds() const noexcept { return built.load(); }
    std::size_t alive();

private:
    struct Entry
    {
        std::weak_ptr<const KernelSet> set;
        std::shared_future<Shared> building; // valid while a build is under way
    };

    void drop_unused();
    // Puts `set` first among the kept ones; returns those no longer kept, to be released once
    // the lock is let go.
    std::vector<Shared> keep (const Shared& set);

    std::mutex lock;
    std::map<Key, Entry> entries;
    std::vector<Shared> recent; // newest first
    int engines = 0;
    const std::size_t keep_bytes;
    std::atomic<int> built{0};
    // Shared by the deleters, which may run after the cache is gone (a set outliving a test's
    // cache).
    std::shared_ptr<const ReleaseObserver> on_release;
};
