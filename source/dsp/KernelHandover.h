#pragma once

#include "KernelSet.h"

#include <array>
#include <atomic>
#include <memory>

// One engine's reference to a kernel set, which other engines may share: made and deleted off
// the audio thread, which only passes it along, so the audio thread never changes the set's
// reference count and never drops its last reference.
struct KernelHandle
{
    std::shared_ptr<const KernelSet> set;
};

// Lock-free traffic of kernel sets between the threads that derive them and the audio thread.
//
// `publish` (non-audio) leaves the newest handle in a one-place mailbox; a handle the audio
// thread never took is deleted there and then. `take` (audio) empties the mailbox. Handles the
// audio thread is done with go back through `retire` (audio), into a fixed set of return
// places; when those are full they wait in a fixed-size array owned by the audio thread, so
// nothing is ever released on the audio thread. `collect` (non-audio) deletes what came back,
// dropping those references.
class KernelHandover
{
public:
    static constexpr int return_places = 16;
    static constexpr int waiting_places = 8;

    KernelHandover() = default;
    ~KernelHandover() { clear_all(); }

    KernelHandover (const KernelHandover&) = delete;
    KernelHandover& operator= (const KernelHandover&) = delete;

    // Non-audio thread.
    void publish (KernelHandle* set) noexcept
    {
        delete mailbox.exchange (set, std::memory_order_acq_rel);
        collect();
    }

    // Non-audio thread.
    void collect() noexcept
    {
        for (auto& place : returned)
            delete place.exchange (nullptr, std::memory_order_acquire);
    }

    // Non-audio thread: drops any set not yet taken.
    void discard_pending() noexcept { delete mailbox.exchange (nullptr, std::memory_order_acq_rel); }

    // Audio thread.
    bool has_pending() const noexcept { return mailbox.load (std::memory_order_relaxed) != nullptr; }
    KernelHandle* take() noexcept { return mailbox.exchange (nullptr, std::memory_order_acq_rel); }

    // Audio thread: room to retire `count` more sets without dropping any.
    bool can_retire (int count) const noexcept { return waiting_count + count <= waiting_places; }

    // Audio thread.
    void retire (KernelHandle* set) noexcept
    {
        if (set == nullptr)
            return;
        if (!give_back (set) && waiting_count < waiting_places)
            waiting[(std::size_t)waiting_count++] = set;
    }

    // Audio thread: moves waiting sets into free return places.
    void flush_waiting() noexcept
    {
        while (waiting_count > 0 && give_back (waiting[(std::size_t) (waiting_count - 1)]))
            waiting[(std::size_t)--waiting_count] = nullptr;
    }

    // Any thread while the audio thread is stopped.
    void clear_all() noexcept
    {
        discard_pending();
        collect();
        for (int i = 0; i < waiting_count; ++i)
            delete waiting[(std::size_t)i];
        waiting_count = 0;
    }

private:
    bool give_back (KernelHandle* set) noexcept
    {
        for (auto& place : returned)
        {
            // Only this thread fills places and only collectors empty them: an empty place
            // stays empty until filled here.
            if (place.load (std::memory_order_relaxed) == nullptr)
            {
                place.store (set, std::memory_order_release);
                return true;
            }
        }
        return false;
    }

    std::atomic<KernelHandle*> mailbox{nullptr};
    std::array<std::atomic<KernelHandle*>, return_places> returned{};
    std::array<KernelHandle*, waiting_places> waiting{};
    int waiting_count = 0;
};
