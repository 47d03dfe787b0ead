/*
 * Finds an existing copy of a recording through two digest-keyed maps: one keyed by decoded
 * content, the other by the bytes of the file it came from. A content digest only narrows the
 * search, and samples are compared before a copy is shared; a file digest is taken as it is. Both
 * maps are guarded by one mutex, and expired entries are swept out when something is added or
 * counted.
 */
#include "RecordingPool.h"

#include <cstring>

namespace
{
// One step of a 64-bit multiply-xorshift mix (the finaliser of splitmix64).
std::uint64_t mix (std::uint64_t state, std::uint64_t value) noexcept
{
    std::uint64_t z = state ^ (value + 0x9e3779b97f4a7c15ull + (state << 6) + (state >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

bool same_recording (const response_decoding::Recording& a, const response_decoding::Recording& b) noexcept
{
    // Bits are compared, not values, just as `digest` reads them: identical NaNs match, while 0.0
    // and -0.0 differ.
    if (std::memcmp (&a.sample_rate, &b.sample_rate, sizeof (double)) != 0 || a.channels.size() != b.channels.size())
        return false;
    for (std::size_t c = 0; c < a.channels.size(); ++c)
    {
        const auto& x = a.channels[c];
        const auto& y = b.channels[c];
        if (x.size() != y.size() || (!x.empty() && std::memcmp (x.data(), y.data(), x.size() * sizeof (float)) != 0))
            return false;
    }
    return true;
}
} // namespace

RecordingPool& RecordingPool::shared()
{
    static RecordingPool pool;
    return pool;
}

std::uint64_t RecordingPool::file_digest (const void* data, std::size_t size) noexcept
{
    // Null data digests like an empty file, whatever size came with it.
    if (data == nullptr)
        size = 0;
    const auto* bytes = static_cast<const unsigned char*> (data);
    std::uint64_t state = mix (0x4c4f46544d455245ull, size);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        std::uint64_t word = 0;
        std::memcpy (&word, bytes + i, sizeof (word));
        state = mix (state, word);
    }
    // The last 0 to 7 bytes, padded with zeros: 13 bytes give one full word and a rest of 5. The
    // size mixed in at the start tells real trailing zeros from padding.
    std::uint64_t rest = 0;
    if (i < size)
        std::memcpy (&rest, bytes + i, size - i);
    return mix (state, rest);
}

RecordingPool::Shared RecordingPool::find_file (std::uint64_t file)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = files.find (file);
    return found == files.end() ? nullptr : found->second.lock();
}

void RecordingPool::remember_file (std::uint64_t file, const Shared& recording)
{
    const std::lock_guard<std::mutex> guard (lock);
    drop_unused();
    files[file] = recording;
}

std::uint64_t RecordingPool::digest (const response_decoding::Recording& recording) noexcept
{
    std::uint64_t rate_bits = 0;
    std::memcpy (&rate_bits, &recording.sample_rate, sizeof (double));
    std::uint64_t state = mix (rate_bits, recording.channels.size());
    for (const auto& channel : recording.channels)
    {
        // The length goes in first, so the same samples divided differently between channels feed
        // the mix differently.
        state = mix (state, channel.size());
        // Two samples per step: the digest of the longest room takes well under a millisecond.
        std::size_t i = 0;
        for (; i + 1 < channel.size(); i += 2)
        {
            std::uint64_t pair = 0;
            std::memcpy (&pair, channel.data() + i, sizeof (pair));
            state = mix (state, pair);
        }
        if (i < channel.size())
        {
            std::uint32_t last = 0;
            std::memcpy (&last, channel.data() + i, sizeof (last));
            state = mix (state, last);
        }
    }
    return state;
}

RecordingPool::Shared RecordingPool::intern (response_decoding::Recording recording)
{
    // Reads every sample, so it runs before the lock is taken.
    const auto key = digest (recording);
    const std::lock_guard<std::mutex> guard (lock);
    drop_unused();
    const auto [first, last] = recordings.equal_range (key);
    // Different recordings can share a key, hence the multimap and the full comparison. A holder
    // can let go without the mutex, so `lock` may still give null just after the sweep.
    for (auto it = first; it != last; ++it)
        if (auto held = it->second.lock(); held != nullptr && same_recording (*held, recording))
            return held;

    Shared kept = std::make_shared<const response_decoding::Recording> (std::move (recording));
    recordings.emplace (key, kept);
    return kept;
}

std::size_t RecordingPool::size()
{
    const std::lock_guard<std::mutex> guard (lock);
    drop_unused();
    return recordings.size();
}

// The caller must already hold `lock`, which is not recursive. Erasing an expired reference also
// lets go of the block `make_shared` allocated.
void RecordingPool::drop_unused()
{
    for (auto it = recordings.begin(); it != recordings.end();)
        it = it->second.expired() ? recordings.erase (it) : std::next (it);
    for (auto it = files.begin(); it != files.end();)
        it = it->second.expired() ? files.erase (it) : std::next (it);
}
