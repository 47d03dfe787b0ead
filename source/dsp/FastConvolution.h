#pragma once

#include "KernelCache.h"
#include "KernelHandover.h"
#include "PartitionedTail.h"
#include "ResponseDecoding.h"
#include "StereoSample.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <vector>

// Zero-latency stereo convolution with a recorded room response.
//
// The response is kept as recorded, at its own rate, and derived for the host rate and the Size
// setting; the derived response h sounds as g * r * h[t] for its first 524,224 samples (a
// longer one fades out over its last 10 ms there), with g from `output_gain` and r from
// `recording_gain`. A recording of 1 or 2 channels convolves each input with its own response
// (the same one for a single channel); one of 4 channels is true stereo: left output =
// left * h_LL + right * h_RL, right output = left * h_LR + right * h_RR. Taps 0..63 are
// convolved directly in double; the rest by the partition levels of PartitionLayout, whose work
// is spread evenly over fixed 32-sample ticks, so the output does not depend on the host's
// block sizes.
//
// Kernel sets come from a KernelCache (the process-wide one unless the engine is given another):
// engines that play the same recording at the same rate and Size share one set, derived once.
//
// New kernels are derived off the audio thread (forced derivations on the calling thread,
// Size changes from the audio thread on the engine's own derivation thread), handed over
// lock-free and taken up at a block boundary. A new set first runs silently alongside the one
// being heard until its output is complete, then the two are crossfaded over 20 ms. (The long
// tail's level, from 131,072 taps on, rests while no set reaches it; a long set that wakes it
// hears in that part of its response only the input from then on. Its signal state becomes
// resident when the first set that reaches it is derived, before that set is handed over; the
// first such set hears there only the input from its derivation on.)
//
// Threads: `processed`, `process`, `reset` and the unforced `stretch` belong to the audio thread
// and never block, allocate or derive kernels. `prepare` comes from the control thread while
// processing is stopped; `load_response`, `load_ir` and forced `stretch` calls come from any
// other thread.
class FastConvolution
{
public:
    explicit FastConvolution (KernelCache& kernel_cache = KernelCache::shared());
    ~FastConvolution();

    FastConvolution (const FastConvolution&) = delete;
    FastConvolution& operator= (const FastConvolution&) = delete;

    // Control thread, processing stopped: puts the host rate in force, clears all signal and
    // derives the kernels for the rate before returning; they are heard from the first block.
    void prepare (double sample_rate, int maximum_block_size);

    // The same, deriving for a Size percentage at once (the session's Size is then heard from
    // the first block, not only once the throttled Size changes take it up).
    void prepare (double sample_rate, int maximum_block_size, double size_percent);

    // Keeps a recording and derives and publishes kernels from it with the Size last applied.
    // Returns false, changing nothing, unless response_decoding::is_playable accepts it (1, 2 or
    // 4 channels, some frames, a rate from 8 to 768 kHz, finite samples). Channels shorter than
    // the longest end in silence.
    bool load_response (response_decoding::Recording recording);

    // Decodes WAV bytes (owned by the caller) and loads them as `load_response` does. Returns
    // false, changing nothing, when the bytes are not a WAV file JUCE can read or not a
    // playable recording.
    bool load_ir (const void* data, size_t num_bytes);

    // Derives the kernels for a Size percentage (base: the Size at which the response keeps its
    // recorded length; always 100). Unforced calls are counted and take a changed Size up on
    // every 50th call only, handing the derivation to the engine's derivation thread.
    void stretch (double base, double size, bool force);

    StereoSample processed (StereoSample input) noexcept;
    void process (const StereoSample* input, StereoSample* output, int count) noexcept;

    // Clears the signal held by the FFT partitions; the direct head keeps its history.
    // A crossfade under way ends at once on the newest kernels. Clearing the delay lines costs
    // a few milliseconds, so hosts call it while stopped (releaseResources).
    void reset() noexcept;

    double get_sample_rate() const noexcept { return sample_rate.load(); }
    // The Size last applied (for an unforced change: handed to the derivation thread).
    double get_size() const noexcept { return size.load(); }

    // Any thread; for tests and diagnostics.
    int stretch_count() const noexcept { return stretch_calls.load(); }
    int derivation_count() const noexcept { return derivations.load(); }
    // Length of the last derived response before and after truncation to 524,224 samples.
    std::size_t derived_length() const noexcept { return derived_samples.load(); }
    std::size_t kernel_length() const noexcept { return kernel_samples.load(); }
    // Bytes this instance holds at most with its current response: resident signal state plus the set
    // being heard, one crossfading and one waiting in the handover (sets shared with other
    // engines count in full).
    std::size_t memory_bytes() const noexcept;
    // After prepare: the ticks of its cycle in which partition level `level` runs its work, which
    // differ between instances on the large levels with whole transforms (PartitionedTail).
    std::pair<int, int> work_window (int level) const noexcept { return tail.window_of (level); }

    // The kernel set published last, if anyone still holds it. Not the audio thread; for tests
    // and diagnostics.
    std::shared_ptr<const KernelSet> newest_kernels() const;

    // Tests and offline tools only, never the audio thread: blocks until every Size change
    // handed to the derivation thread has been derived and published.
    void wait_until_idle() const;

    // The length of the fade between two kernel sets, in samples, and the longest a new set
    // runs silently first so its output is complete: two blocks of the largest partition level
    // it uses, or of the largest one the set before it in its slot used, whichever is longer.
    int crossfade_length() const noexcept { return fade_samples; }
    static constexpr int warm_up_length = 2 * partition_layout::largest_block;

    static std::vector<float> resample (const std::vector<float>& input, double base, double factor);

    // g = c * 0.05 / (0.015 * size) * 44100 / rate, for a Size percentage (20..200, where 100
    // keeps the recorded length) and the host rate. Stretching a response, or resampling it
    // for a higher rate, gives it proportionally more taps, which would make it as much
    // louder: the last two factors keep the level the same at every Size and rate. c, the wet
    // calibration (+13.1 dB), sets the level once, from the rooms: at Mix 100 pink noise
    // through any of the 23 rooms at its recorded length sounds 4 to 8 dB below the dry signal
    // (about 6 on average), where a mix engineer expects a room, and even the loudest room keeps
    // a -1 dBFS input below full scale.
    static constexpr double wet_calibration = 4.5;
    static double output_gain (double rate, double size_percent) noexcept;

    // r = file rate / 44100, for a recording made at `file_rate`. A recorded response is what
    // one sample's impulse at its own rate gives: the same room recorded at twice the rate has
    // twice the taps per second, each half as large, and sounds as loud at its own rate.
    // Deriving for the host rate keeps the recorded waveform's amplitude, so without r a file at
    // 96 kHz would come out 44100 / 96000 as loud as the same room at 44.1 kHz. With g's
    // 44100 / rate, a file at the host's rate plays its own taps, scaled only by the wet level.
    static double recording_gain (double file_rate) noexcept;

private:
    // Non-audio threads.
    void play (std::shared_ptr<const response_decoding::Recording> recording);
    void derive_and_publish (double base, double new_size);
    void derivation_loop();

    // Audio thread.
    int advance_stretch_counter() noexcept;
    void take_up_new_kernels() noexcept;
    void finish_fade_if_done() noexcept;
    // A set leaves its slot: its partition levels may still write output ahead of `position`.
    void leave_slot (int slot) noexcept;
    void process_chunk (const StereoSample* input, StereoSample* output, int count) noexcept;
    void run_head (const KernelSet& set,
                   int count,
                   std::array<std::array<double, partition_layout::tick>, 2>& result) const noexcept;

    // Settings and bookkeeping shared between threads.
    std::atomic<double> sample_rate{44100.0};
    std::atomic<double> size{100.0};
    std::atomic<int> stretch_calls{0};
    std::atomic<int> derivations{0};
    std::atomic<std::size_t> derived_samples{0};
    std::atomic<std::size_t> kernel_samples{0};
    std::atomic<std::size_t> kernel_bytes{0};
    std::atomic<std::size_t> response_bytes{0};

    // Size changes on their way to the derivation thread.
    std::atomic<double> requested_base{100.0};
    std::atomic<double> requested_size{100.0};
    std::atomic<std::uint64_t> requests_posted{0};
    std::atomic<std::uint64_t> requests_done{0};
    std::atomic<bool> quitting{false};
    sem_t wake_deriver;

    // The recording and the derivations from it, one at a time.
    mutable std::mutex derivation_lock;
    std::shared_ptr<const response_decoding::Recording> response; // from RecordingPool
    std::weak_ptr<const KernelSet> published;

    KernelCache& cache;

    KernelHandover handover;

    // Audio thread state.
    PartitionedTail tail;
    std::array<const KernelSet*, PartitionedTail::num_slots> slots{};
    std::array<KernelHandle*, PartitionedTail::num_slots> held{}; // the references behind `slots`
    int heard = 0;                // the slot being heard; the other one is incoming
    std::uint64_t position = 0;   // samples processed since prepare
    std::uint64_t fade_start = 0; // the incoming slot is faded in from here
    int fade_samples = 882;
    bool silent_since_reset = true; // no input since prepare or reset: a new set starts at once
    // Each slot's output ring holds nothing from the sets that left it from here on.
    std::array<std::uint64_t, PartitionedTail::num_slots> slot_clean_from{};
    std::array<std::array<double, partition_layout::head_taps + partition_layout::tick>, 2> history{};

    std::thread deriver;
};
