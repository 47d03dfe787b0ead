#pragma once

#include "ResponseDecoding.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// One read-only copy of each room recording per process: instances that load the same recording
// (the same embedded room, or the same user's file) share it instead of keeping a copy each, and
// its address then names it for the kernel cache.
//
// A recording stays in the pool while anyone holds it; the pool itself keeps only weak
// references. Threads: any non-audio thread.
class RecordingPool
{
public:
    using Shared = std::shared_ptr<const response_decoding::Recording>;

    // The process-wide pool.
    static RecordingPool& shared();

    // The pool's copy of a recording with the same rate, channels and samples, or `recording`
    // itself, now in the pool.
    Shared intern (response_decoding::Recording recording);

    // Recordings held by anyone right now.
    std::size_t size();

    // Decoded files: the recording decoded from a file with this digest, while anyone holds it
    // (null otherwise), and remembering one.
    Shared find_file (std::uint64_t file);
    void remember_file (std::uint64_t file, const Shared& recording);

    // A 64-bit digest of a file's bytes and their count.
    static std::uint64_t file_digest (const void* data, std::size_t size) noexcept;

    // A 64-bit digest of the rate, the channel layout and every sample's bits.
    static std::uint64_t digest (const response_decoding::Recording& recording) noexcept;

private:
    void drop_unused();

    std::mutex lock;
    std::multimap<std::uint64_t, std::weak_ptr<const response_decoding::Recording>> recordings;
    std::map<std::uint64_t, std::weak_ptr<const response_decoding::Recording>> files;
};
