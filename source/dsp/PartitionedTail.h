#pragma once

#include "AlignedBuffer.h"
#include "HalvedRealFft.h"
#include "KernelSet.h"
#include "PartitionLayout.h"
#include "StagedFft.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

// The FFT part of the engine: every partition level of PartitionLayout, run as uniformly
// partitioned overlap-save with a frequency-domain delay line of input spectra.
//
// Input arrives sample by sample; every `tick` samples `run_tick` does a fixed share of each
// level's work for the block completed last (its forward transform, multiply-adds, inverse
// transforms), shared out by the units' weights, so no host block carries more than its share. Results land in one output ring
// per kernel slot, ahead of the time they are read. The input spectra do not depend on the
// kernels, so during a crossfade both slots run over the same delay line.
//
// The large levels, whose transforms run in pieces (the long tail), rest while neither slot's
// set reaches them. A set that does restarts such a level with an empty delay line: until the
// level has run as many blocks as the set has partitions there, its oldest partitions hear
// only the input since the restart (after prepare or clear that is all the input there was).
//
// The large levels keep their own signal: the input their blocks reach back for and the output
// their blocks produce ahead of what the rings hold (which is sized for the smaller levels). It
// is reserved with the rest but made resident only when a set first needs those levels, by
// `make_large_levels_resident` on a non-audio thread before that set is handed over; until then
// nothing touches it and those levels rest, so an instance whose responses stay short holds
// only the smaller levels' state.
//
// Instances prepared together would run the transforms of the levels with whole transforms
// in the same ticks, so a host running many of them would see those ticks carry every
// instance's largest units at once. On the levels of `staggered_from_block` and up each
// instance therefore runs its cycle's transforms and multiply-adds within its own window of
// ticks (taken from the order instances are allocated in) and keeps the inverse transforms'
// results; during the next cycle each tick adds the results for the positions about to be
// heard, after every other level has added to them. What is added where and in which order
// does not depend on the window, so every instance's output is the same, bit for bit.
//
// Each slot has one sum per output channel and each level transforms two inputs and two
// outputs per block, whatever the kernels: a true-stereo set (4 paths) reads both inputs'
// spectra into both output sums, and adds only multiply-adds.
//
// Threads: `allocate` on a non-audio thread while processing is stopped;
// `make_large_levels_resident` on a non-audio thread at any time; everything else on the audio
// thread, without allocating.
class PartitionedTail
{
public:
    static constexpr int num_slots = 2;

    void allocate();
    bool is_allocated() const noexcept { return input[0].size() != 0; }

    // Non-audio thread, after `allocate`: fills in the large levels' pages, once. Call it before
    // handing over a set with partitions in a large level: until it has run, those levels rest.
    void make_large_levels_resident() noexcept;
    bool large_levels_are_resident() const noexcept { return large_levels_resident.load (std::memory_order_acquire); }

    // Forgets all buffered signal, queued output and half-done work.
    void clear() noexcept;

    // Stores input samples for the positions [position, position + count).
    void push_input (const double* left, const double* right, int count, std::uint64_t position) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto at = (std::size_t) (position + (std::uint64_t)i) & input_ring_mask;
            input[0][at] = (float)left[i];
            input[1][at] = (float)right[i];
        }
        if (large_levels_are_resident())
            for (int l = partition_layout::first_staged_level(); l < partition_layout::num_levels; ++l)
                states[(std::size_t)l].keep_input (left, right, count, position);
    }

    // The slot's output for `position`, which is then cleared for reuse by the ring.
    float take_output (int slot, int channel, std::uint64_t position) noexcept
    {
        auto& value = output[(std::size_t)slot][(std::size_t)channel][(std::size_t)position & output_ring_mask];
        const float result = value;
        value = 0.0f;
        return result;
    }

    // Called once the input for every position before `position` (a multiple of `tick`) is in.
    void run_tick (std::uint64_t position, const std::array<const KernelSet*, num_slots>& slots) noexcept;

    // Bytes held resident: everything but the large levels' state while it is not needed yet.
    std::size_t bytes() const noexcept;

    // After allocate: the ticks of its cycle in which level `index` runs its units, [first, last).
    std::pair<int, int> window_of (int index) const noexcept
    {
        return {states[(std::size_t)index].first_tick, states[(std::size_t)index].last_tick};
    }

private:
    // A level reads input up to three blocks back: four of the largest whole-transform blocks
    // hold that. The large levels reach further and keep what lies beyond in their own buffers.
    static constexpr std::size_t input_ring_size = 4 * (std::size_t)partition_layout::largest_whole_block;
    static constexpr std::size_t input_ring_mask = input_ring_size - 1;
    // The output rings take what the levels that add ahead write (two of their blocks at most;
    // the staggered levels add in the tick a position is heard). The large levels hold what
    // lies further ahead in their own buffers until it comes within the rings' reach.
    static constexpr std::size_t output_ring_size = 4 * (std::size_t)partition_layout::largest_block_adding_ahead();
    static constexpr std::size_t output_ring_mask = output_ring_size - 1;
    static_assert ((input_ring_size & input_ring_mask) == 0 && (output_ring_size & output_ring_mask) == 0,
                   "the rings are indexed with a mask");

    struct LevelState
    {
        int index = 0;
        int block = 0;
        int ticks = 0;          // ticks per cycle: block / tick
        int max_partitions = 0; // delay line length
        std::size_t stride = 0;
        AlignedBuffer<float> delay_line;                                 // [channel][partition][re | im]
        std::array<std::array<AlignedBuffer<float>, 2>, num_slots> sums; // [slot][channel][re | im]
        AlignedBuffer<float> time;
        AlignedBuffer<float> spectrum; // interleaved complex
        const void* plan = nullptr;
        // Whole levels of `halved_from_block` and up: each transform as two of half the size.
        const HalvedRealFft* halved = nullptr;
        // Large levels: the transforms in pieces, with their scratch, and the copies in and out
        // of the rings in pieces too.
        const StagedRealFft* staged = nullptr;
        AlignedBuffer<float> scratch;
        // The last three blocks of input, by position modulo their length: a cycle reads the two
        // before it while the next block arrives.
        std::array<AlignedBuffer<float>, 2> kept_input;
        // Output for positions the rings cannot take yet, by position modulo `held_floats`; it
        // moves into the rings before the smaller levels add to those positions.
        std::array<std::array<AlignedBuffer<float>, 2>, num_slots> held_output;
        std::array<std::uint64_t, num_slots> held_until{}; // per slot: positions from here on were never held
        int copy_pieces = 0;
        int add_pieces = 0;
        int forward_units = 1; // per channel
        int inverse_units = 1; // per channel and slot
        int newest = 0;        // delay line index of the newest spectrum
        // The ticks [first_tick, last_tick) of a cycle run its units: all of them, or on a
        // staggered level this instance's window.
        int first_tick = 0;
        int last_tick = 0;
        // A staggered level's inverse transforms' results: the cycle under way writes one set
        // while its ticks add the set the cycle before wrote. [set][slot][channel], block floats.
        bool staggered = false;
        int writing = 0;
        std::array<std::array<std::array<AlignedBuffer<float>, 2>, num_slots>, 2> results;
        std::array<std::array<std::array<bool, 2>, num_slots>, 2> result_ready{};
        // Spectra of the delay line from the newest on that hold the input (the others are
        // from before the level last rested).
        int valid_partitions = 0;

        // The cycle under way: the block that ended at `cycle_end`.
        bool active = false;
        std::uint64_t cycle_end = 0;
        int units = 0;
        int units_done = 0;
        int weight_total = 0; // the units' weights (`unit_weight`), all and done
        int weight_done = 0;
        std::array<int, num_slots> cycle_partitions{};
        std::array<int, num_slots> cycle_pieces{};

        void keep_input (const double* left, const double* right, int count, std::uint64_t position) noexcept
        {
            const auto size = kept_input[0].size();
            auto at = (std::size_t) (position % size);
            for (int i = 0; i < count; ++i)
            {
                kept_input[0][at] = (float)left[i];
                kept_input[1][at] = (float)right[i];
                if (++at == size)
                    at = 0;
            }
        }

        float* line (int channel, int age) noexcept
        {
            const int at = ((newest - age) % max_partitions + max_partitions) % max_partitions;
            return delay_line.data() +
                   ((std::size_t)channel * (std::size_t)max_partitions + (std::size_t)at) * 2 * stride;
        }
    };

    static bool level_in_use (int level, const std::array<const KernelSet*, num_slots>& slots) noexcept;
    void run_unit (LevelState& level, int unit, const std::array<const KernelSet*, num_slots>& slots) noexcept;
    // What a unit of the cycle under way costs, roughly, in the level's smallest units.
    static int unit_weight (const LevelState& level, int unit) noexcept;
    // Levels with whole transforms, from this block on, run each transform as three units: the
    // copy in, the transform and the copy out, so no tick carries more than the transform.
    static constexpr int split_from_block = 2048;
    // From this block on they run each transform as four units instead: the copy in (even and
    // odd samples apart), the halves' two transforms, and the pass that combines them into the
    // delay line; the inverse likewise. No tick then carries more than half a transform.
    static constexpr int halved_from_block = 8192;
    static_assert (halved_from_block >= partition_layout::staggered_from_block,
                   "a halved level's output goes into its kept results");
    void forward (LevelState& level, int channel, int piece) noexcept;
    void forward_piece (LevelState& level, int channel, int piece) noexcept;
    void copy_input (LevelState& level, int channel, std::size_t first, std::size_t count) noexcept;
    // Multiply-adds one partition's bins [first, last) into the slot's sums, for every path.
    void multiply_add (LevelState& level, int slot, const KernelSet& set, int partition, int first, int last) noexcept;
    // Each partition's multiply-adds are one unit of work, or several, each over a part of the
    // bins.
    static int pieces_per_partition (const KernelSet& set, int level) noexcept;
    static constexpr int true_stereo_split_block = 512;
    void inverse (LevelState& level, int slot, int channel, int piece) noexcept;
    void inverse_piece (LevelState& level, int slot, int channel, int piece) noexcept;
    // Adds samples [first, first + count) of the level's output for the cycle, which starts at
    // `output_start`.
    void
    add_output (LevelState& level, int slot, int channel, const float* output_start, int first, int count) noexcept;
    // A staggered level's results of the cycle before for the positions of tick `tick_in_cycle`,
    // which start at `position`, added for every slot and channel.
    void add_due_results (LevelState& level, std::uint64_t position, int tick_in_cycle) noexcept;
    // A staggered level's window starts up to this many ticks late and ends up to as many early.
    static constexpr int stagger_steps (int ticks) noexcept { return ticks * 3 / 8; }
    // A cycle's output ends two blocks after the cycle began, and a held position moves into
    // the rings a ring's length before it is heard: by the time the next cycle begins, all but
    // the last two blocks less a ring's length of it have moved, so holding that much lets the
    // next cycle write whenever its units run.
    static constexpr std::size_t held_floats (int block) noexcept { return 2 * (std::size_t)block - output_ring_size; }
    static_assert (output_ring_size <= (std::size_t)partition_layout::largest_block);
    // Moves the large levels' held output for the tick's newest positions into the rings.
    void release_held_output (std::uint64_t position) noexcept;
    // Floats each piece of a large level's copies into its transform and out of it moves.
    static constexpr int copy_piece_floats = 16384;
    static constexpr int add_piece_floats = 16384;
    // Bins per piece of a large level's multiply-adds.
    static constexpr int bins_per_piece = 4096;

    std::array<AlignedBuffer<float>, 2> input;
    std::array<std::array<AlignedBuffer<float>, 2>, num_slots> output;
    std::array<LevelState, partition_layout::num_levels> states;
    std::uint64_t now = 0; // the tick under way
    std::atomic<bool> large_levels_resident{false};
    // This instance's place in the order of allocation: it picks the staggered levels' windows.
    unsigned schedule = 0;
};
