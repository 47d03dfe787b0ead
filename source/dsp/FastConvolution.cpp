#include "FastConvolution.h"

#include "CpuFeatures.h"
#include "RecordingPool.h"
#include "ResponseDecoding.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <future>
#include <new>

using namespace partition_layout;

namespace
{
constexpr double reference_rate = 44100.0;
// A response cut short at the engine's longest kernel ends with a fade of this length.
constexpr double truncation_fade_seconds = 0.01;
constexpr int stretch_cadence = 50;

double sane_input (double x) noexcept
{
    constexpr double largest = 1.0e8;
    return std::isfinite (x) ? std::clamp (x, -largest, largest) : 0.0;
}

// y[m] += sum_u taps[u] * x[m + u] for m < count (at most a tick): one path of the direct
// head, as a sum of shifted input rows so the inner loop vectorises; a whole tick keeps its
// sums in registers. Each output's sum starts from zero and runs in the same order whatever
// `count`, so the output does not depend on how host blocks split the ticks.
#define LOFTMERE_HEAD_PATH(name, attributes)                                                                           \
    attributes void name (                                                                                             \
        const double* __restrict taps, const double* __restrict x, double* __restrict y, int count) noexcept           \
    {                                                                                                                  \
        alignas (64) double sum[tick]{};                                                                               \
        if (count == tick)                                                                                             \
        {                                                                                                              \
            for (int u = 0; u < head_taps; ++u)                                                                        \
                for (int m = 0; m < tick; ++m)                                                                         \
                    sum[m] += taps[u] * x[m + u];                                                                      \
        }                                                                                                              \
        else                                                                                                           \
        {                                                                                                              \
            for (int u = 0; u < head_taps; ++u)                                                                        \
                for (int m = 0; m < count; ++m)                                                                        \
                    sum[m] += taps[u] * x[m + u];                                                                      \
        }                                                                                                              \
        for (int m = 0; m < count; ++m)                                                                                \
            y[m] += sum[m];                                                                                            \
    }

using HeadPath = void (*) (const double*, const double*, double*, int) noexcept;

LOFTMERE_HEAD_PATH (head_path_plain, )
#if LOFTMERE_HAS_AVX2_BUILDS
LOFTMERE_HEAD_PATH (head_path_avx2, LOFTMERE_AVX2)
const HeadPath head_path = cpu_has_avx2_fma() ? head_path_avx2 : head_path_plain;
#else
const HeadPath head_path = head_path_plain;
#endif

// The audio thread shares these with other threads and must never wait on them.
static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
static_assert (std::atomic<KernelHandle*>::is_always_lock_free);
// How far past the current position a set's partition levels may write output: the output of
// a level's block lands `start` samples after the block began. A new set's output is complete
// from there on; an old one's stray writes end there.
int tail_reach (const KernelSet& set) noexcept
{
    for (int l = num_levels - 1; l >= 0; --l)
        if (set.partitions (l) > 0)
            return levels[(size_t)l].start;
    return 0;
}
} // namespace

double FastConvolution::output_gain (double rate, double size_percent) noexcept
{
    return wet_calibration * (double)0.05f / (0.015 * size_percent) * reference_rate / rate;
}

double FastConvolution::recording_gain (double file_rate) noexcept { return file_rate / reference_rate; }

FastConvolution::FastConvolution (KernelCache& kernel_cache) : cache (kernel_cache)
{
    cache.engine_added();
    sem_init (&wake_deriver, 0, 0);
    deriver = std::thread ([this] { derivation_loop(); });
}

FastConvolution::~FastConvolution()
{
    quitting.store (true);
    sem_post (&wake_deriver);
    deriver.join();
    sem_destroy (&wake_deriver);
    for (auto* handle : held)
        delete handle;
    handover.clear_all();
    cache.engine_removed();
}

void FastConvolution::prepare (double new_sample_rate, int maximum_block_size, double size_percent)
{
    size.store (size_percent);
    prepare (new_sample_rate, maximum_block_size);
}

void FastConvolution::prepare (double new_sample_rate, int)
{
    bool cleared = false;
    {
        const std::lock_guard<std::mutex> lock (derivation_lock);
        sample_rate.store (new_sample_rate);
        // Anything derived for the previous rate and not yet taken is stale.
        handover.discard_pending();
        // A new tail is all zeros already. Derivations make its large levels resident, under
        // the same lock.
        cleared = !tail.is_allocated();
        if (cleared)
            tail.allocate();
    }

    fade_samples = std::max (1, (int)std::lround (0.02 * new_sample_rate));

    // Processing is stopped: the audio thread's state is ours until it starts again.
    for (auto*& handle : held)
    {
        delete handle;
        handle = nullptr;
    }
    slots = {};
    heard = 0;
    handover.clear_all();
    if (!cleared)
        tail.clear();
    for (auto& channel : history)
        channel.fill (0.0);
    position = 0;
    slot_clean_from = {};
    silent_since_reset = true;

    stretch (100.0, size.load(), true);
}

namespace
{
// The pool's copy of a playable recording, its channels padded to one length; null when the
// engine cannot play it.
RecordingPool::Shared shared_playable (response_decoding::Recording recording)
{
    if (!response_decoding::is_playable (recording))
        return nullptr;
    std::size_t frames = 0;
    for (const auto& channel : recording.channels)
        frames = std::max (frames, channel.size());
    for (auto& channel : recording.channels)
        channel.resize (frames, 0.0f);
    // Engines that load the same recording keep one copy of it between them.
    return RecordingPool::shared().intern (std::move (recording));
}
} // namespace

bool FastConvolution::load_response (response_decoding::Recording recording)
{
    auto shared = shared_playable (std::move (recording));
    if (shared == nullptr)
        return false;
    play (std::move (shared));
    return true;
}

bool FastConvolution::load_ir (const void* data, size_t num_bytes)
{
    // A file another engine has decoded already (an embedded room, most often) is not decoded
    // again.
    auto& pool = RecordingPool::shared();
    const auto file = RecordingPool::file_digest (data, num_bytes);
    auto shared = pool.find_file (file);
    if (shared == nullptr)
    {
        auto recording = response_decoding::decode_wav (data, num_bytes);
        if (!recording)
            return false;
        shared = shared_playable (std::move (*recording));
        if (shared == nullptr)
            return false;
        pool.remember_file (file, shared);
    }
    play (std::move (shared));
    return true;
}

void FastConvolution::play (std::shared_ptr<const response_decoding::Recording> recording)
{
    std::size_t bytes = 0;
    for (const auto& channel : recording->channels)
        bytes += channel.capacity() * sizeof (float);
    {
        const std::lock_guard<std::mutex> lock (derivation_lock);
        response = std::move (recording);
        response_bytes.store (bytes);
    }
    stretch (100.0, size.load(), true);
}

int FastConvolution::advance_stretch_counter() noexcept
{
    int calls = stretch_calls.load (std::memory_order_relaxed);
    int next = 0;
    do
        next = calls + 1 >= stretch_cadence ? 0 : calls + 1;
    while (!stretch_calls.compare_exchange_weak (calls, next, std::memory_order_relaxed));
    return calls + 1;
}

void FastConvolution::stretch (double base, double new_size, bool force)
{
    const int calls = advance_stretch_counter();

    if (force)
    {
        size.store (new_size);
        derive_and_publish (base, new_size);
        return;
    }

    if (new_size == size.load (std::memory_order_relaxed) || calls != stretch_cadence)
        return;

    // Audio thread: only atomics and a semaphore post, which neither locks nor waits.
    size.store (new_size);
    requested_base.store (base, std::memory_order_relaxed);
    requested_size.store (new_size, std::memory_order_relaxed);
    requests_posted.fetch_add (1, std::memory_order_release);
    sem_post (&wake_deriver);
}

void FastConvolution::derive_and_publish (double base, double new_size)
{
    const std::lock_guard<std::mutex> lock (derivation_lock);
    if (response == nullptr)
        return;

    const auto& recording = *response;
    const double rate = sample_rate.load();
    const double factor = rate / recording.sample_rate * new_size;
    const auto full_length = response_decoding::resampled_length (recording.channels[0].size(), base, factor);
    const auto build = [&]
    {
        const auto derive = [&] (const std::vector<float>& channel)
        {
            auto h = response_decoding::resample (channel, base, factor, (std::size_t)max_kernel_length);
            if (full_length > (std::size_t)max_kernel_length)
                response_decoding::fade_out_end (h, (std::size_t)std::lround (truncation_fade_seconds * rate));
            return h;
        };
        // A long response is resampled a channel per thread: each channel of the longest takes
        // around ten milliseconds, and a new room or Size should be heard without a wait.
        const auto channels = recording.channels.size();
        const bool in_parallel = channels > 1 && std::min (full_length, (std::size_t)max_kernel_length) >= 65536;
        std::vector<std::future<std::vector<float>>> others;
        if (in_parallel)
            for (std::size_t c = 1; c < channels; ++c)
                others.push_back (std::async (std::launch::async, derive, std::cref (recording.channels[c])));
        std::vector<std::vector<float>> derived (channels);
        derived[0] = derive (recording.channels[0]);
        for (std::size_t c = 1; c < channels; ++c)
            derived[c] = in_parallel ? others[c - 1].get() : derive (recording.channels[c]);
        const double gain = output_gain (rate, new_size) * recording_gain (recording.sample_rate);

        // One channel serves both sides.
        std::vector<const std::vector<float>*> paths;
        for (const auto& h : derived)
            paths.push_back (&h);
        if (paths.size() == 1)
            paths.push_back (paths[0]);
        return KernelSet::build (paths, gain);
    };

    // Another engine playing the same recording at this rate and Size may have built it already.
    auto set = cache.find_or_build ({response, rate, base, new_size}, build);
    derived_samples.store (full_length);
    kernel_samples.store ((std::size_t)set->length());
    kernel_bytes.store (set->bytes());
    published = set;
    // The large levels' pages are filled in here, before the audio thread can see a set that
    // needs them; the handover orders these writes before its reads.
    for (int l = first_staged_level(); l < num_levels; ++l)
        if (set->partitions (l) > 0)
            tail.make_large_levels_resident();
    handover.publish (new KernelHandle{std::move (set)});
    derivations.fetch_add (1);
}

std::shared_ptr<const KernelSet> FastConvolution::newest_kernels() const
{
    const std::lock_guard<std::mutex> lock (derivation_lock);
    return published.lock();
}

void FastConvolution::derivation_loop()
{
    while (!quitting.load())
    {
        timespec deadline{};
        clock_gettime (CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += 50'000'000;
        if (deadline.tv_nsec >= 1'000'000'000)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1'000'000'000;
        }
        sem_timedwait (&wake_deriver, &deadline);

        // Sets the audio thread has finished with are freed here, never there.
        handover.collect();

        const auto posted = requests_posted.load (std::memory_order_acquire);
        if (posted != requests_done.load (std::memory_order_relaxed))
        {
            try
            {
                derive_and_publish (requested_base.load (std::memory_order_relaxed),
                                    requested_size.load (std::memory_order_relaxed));
            }
            catch (const std::bad_alloc&)
            {
                // Out of memory: the kernels in use stay; the next change tries again.
            }
            requests_done.store (posted, std::memory_order_release);
        }
    }
}

void FastConvolution::wait_until_idle() const
{
    while (requests_done.load (std::memory_order_acquire) < requests_posted.load (std::memory_order_acquire))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

std::size_t FastConvolution::memory_bytes() const noexcept
{
    return sizeof (*this) + tail.bytes() + 3 * kernel_bytes.load() + response_bytes.load();
}

StereoSample FastConvolution::processed (StereoSample input) noexcept
{
    StereoSample output;
    process (&input, &output, 1);
    return output;
}

void FastConvolution::take_up_new_kernels() noexcept
{
    handover.flush_waiting();
    if (!handover.has_pending())
        return;

    const int incoming = 1 - heard;
    // A fade under way finishes first; the newest set waits in the handover until then.
    if (slots[(size_t)incoming] != nullptr && position >= fade_start)
        return;
    if (!handover.can_retire (3))
        return;

    auto* handle = handover.take();
    if (handle == nullptr)
        return;

    if (silent_since_reset)
    {
        // No signal is buffered anywhere: the new set is complete from the first sample.
        handover.retire (held[(size_t)heard]);
        handover.retire (held[(size_t)incoming]);
        held[(size_t)heard] = handle;
        held[(size_t)incoming] = nullptr;
        slots[(size_t)heard] = handle->set.get();
        slots[(size_t)incoming] = nullptr;
        return;
    }

    // A set still warming up was never heard: the newer one replaces it and starts over. Its
    // output is complete two blocks of its largest level after it starts, and once whatever the
    // sets before it in the slot still wrote ahead has been read.
    leave_slot (incoming);
    handover.retire (held[(size_t)incoming]);
    held[(size_t)incoming] = handle;
    slots[(size_t)incoming] = handle->set.get();
    fade_start = std::max (position + (std::uint64_t)tail_reach (*handle->set), slot_clean_from[(size_t)incoming]);
}

void FastConvolution::finish_fade_if_done() noexcept
{
    const int incoming = 1 - heard;
    if (slots[(size_t)incoming] == nullptr || position < fade_start + (std::uint64_t)fade_samples)
        return;
    leave_slot (heard);
    handover.retire (held[(size_t)heard]);
    held[(size_t)heard] = nullptr;
    slots[(size_t)heard] = nullptr;
    heard = incoming;
}

void FastConvolution::leave_slot (int slot) noexcept
{
    if (const auto* set = slots[(size_t)slot])
        slot_clean_from[(size_t)slot] =
            std::max (slot_clean_from[(size_t)slot], position + (std::uint64_t)tail_reach (*set));
}

void FastConvolution::process (const StereoSample* input, StereoSample* output, int count) noexcept
{
    if (!tail.is_allocated())
    {
        std::fill (output, output + count, StereoSample{});
        return;
    }

    take_up_new_kernels();

    for (int done = 0; done < count;)
    {
        finish_fade_if_done();
        const int room = tick - (int)(position % (std::uint64_t)tick);
        const int n = std::min (count - done, room);
        process_chunk (input + done, output + done, n);
        done += n;
        if (position % (std::uint64_t)tick == 0)
            tail.run_tick (position, slots);
    }

    if (count > 0)
        silent_since_reset = false;
}

void FastConvolution::run_head (const KernelSet& set,
                                int count,
                                std::array<std::array<double, tick>, 2>& result) const noexcept
{
    // y[m] = sum_t h[t] x[m - t]; each output sums the paths that lead to it.
    for (auto& y : result)
        std::fill (y.begin(), y.end(), 0.0);
    for (int p = 0; p < set.path_count(); ++p)
        head_path (set.reversed_head (p),
                   history[(size_t)set.input_of (p)].data() + 1,
                   result[(size_t)set.output_of (p)].data(),
                   count);
}

void FastConvolution::process_chunk (const StereoSample* input, StereoSample* output, int count) noexcept
{
    auto& left = history[0];
    auto& right = history[1];
    // What is not a number, or large enough to overflow the single-precision transforms, would
    // stay in the delay lines for the whole length of the room: it goes in as silence, or held
    // within +-1e8.
    for (int m = 0; m < count; ++m)
    {
        left[(size_t)(head_taps + m)] = sane_input (input[m].left);
        right[(size_t)(head_taps + m)] = sane_input (input[m].right);
    }
    tail.push_input (left.data() + head_taps, right.data() + head_taps, count, position);

    const int incoming = 1 - heard;
    const KernelSet* old_set = slots[(size_t)heard];
    const KernelSet* new_set = slots[(size_t)incoming];
    const bool fading = new_set != nullptr && position + (std::uint64_t)count > fade_start;

    std::array<std::array<double, tick>, 2> old_head;
    std::array<std::array<double, tick>, 2> new_head;
    if (old_set != nullptr)
        run_head (*old_set, count, old_head);
    if (fading)
        run_head (*new_set, count, new_head);

    for (int m = 0; m < count; ++m)
    {
        const std::uint64_t t = position + (std::uint64_t)m;
        std::array<double, 2> y{};
        for (int c = 0; c < 2; ++c)
        {
            const double old_tail = tail.take_output (heard, c, t);
            const double new_tail = tail.take_output (incoming, c, t);
            y[(size_t)c] = old_set != nullptr ? old_head[(size_t)c][(size_t)m] + old_tail : 0.0;
            if (fading && t >= fade_start)
            {
                const double w = std::min (1.0, (double)(t - fade_start + 1) / (double)fade_samples);
                const double next = new_head[(size_t)c][(size_t)m] + new_tail;
                y[(size_t)c] += w * (next - y[(size_t)c]);
            }
        }
        output[m] = {y[0], y[1]};
    }

    for (auto& channel : history)
        std::copy (channel.begin() + count, channel.begin() + count + head_taps, channel.begin());
    position += (std::uint64_t)count;
}

void FastConvolution::reset() noexcept
{
    const int incoming = 1 - heard;
    if (slots[(size_t)incoming] != nullptr)
    {
        handover.retire (held[(size_t)heard]);
        held[(size_t)heard] = nullptr;
        slots[(size_t)heard] = nullptr;
        heard = incoming;
    }
    tail.clear();
    slot_clean_from = {};
    silent_since_reset = true;
}

std::vector<float> FastConvolution::resample (const std::vector<float>& input, double base, double factor)
{
    return response_decoding::resample (input, base, factor);
}
