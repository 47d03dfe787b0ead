/*
 * Convolves the input with the response's taps from 64 on, by partitioned overlap-save, one
 * 32-sample tick at a time. When a level's cycle begins, run_tick fixes a list of units: forward
 * transforms into the delay line, multiply-adds into each slot's sums, then inverse transforms.
 * The cycle's ticks work the list off strictly in order, because its units share the level's work
 * buffers. Output is added ahead by add_output, added as it is heard by add_due_results, or held
 * until release_held_output passes it on. allocate has to come first, and the staged level rests
 * until make_large_levels_resident has run.
 */
#include "PartitionedTail.h"

#include "CpuFeatures.h"
#include "FftPlans.h"

#include <algorithm>

using namespace partition_layout;

namespace
{
// sum = a * b or sum += a * b over `count` complex bins stored as separate real and imaginary
// arrays: the engine's inner loop.
#define LOFTMERE_COMPLEX_MULTIPLY(name, assign, attributes)                                                            \
    attributes void name (const float* __restrict a_re,                                                                \
                          const float* __restrict a_im,                                                                \
                          const float* __restrict b_re,                                                                \
                          const float* __restrict b_im,                                                                \
                          float* __restrict sum_re,                                                                    \
                          float* __restrict sum_im,                                                                    \
                          int count) noexcept                                                                          \
    {                                                                                                                  \
        for (int k = 0; k < count; ++k)                                                                                \
        {                                                                                                              \
            sum_re[k] assign a_re[k] * b_re[k] - a_im[k] * b_im[k];                                                    \
            sum_im[k] assign a_re[k] * b_im[k] + a_im[k] * b_re[k];                                                    \
        }                                                                                                              \
    }

// True stereo: both outputs of one partition at once, so each input spectrum is read once.
// left = ll * x_left + rl * x_right and right = lr * x_left + rr * x_right, assigned or added.
#define LOFTMERE_TRUE_STEREO_MULTIPLY(name, assign, attributes)                                                        \
    attributes void name (const float* __restrict ll_re,                                                               \
                          const float* __restrict ll_im,                                                               \
                          const float* __restrict lr_re,                                                               \
                          const float* __restrict lr_im,                                                               \
                          const float* __restrict rl_re,                                                               \
                          const float* __restrict rl_im,                                                               \
                          const float* __restrict rr_re,                                                               \
                          const float* __restrict rr_im,                                                               \
                          const float* __restrict left_re,                                                             \
                          const float* __restrict left_im,                                                             \
                          const float* __restrict right_re,                                                            \
                          const float* __restrict right_im,                                                            \
                          float* __restrict sum_left_re,                                                               \
                          float* __restrict sum_left_im,                                                               \
                          float* __restrict sum_right_re,                                                              \
                          float* __restrict sum_right_im,                                                              \
                          int count) noexcept                                                                          \
    {                                                                                                                  \
        for (int k = 0; k < count; ++k)                                                                                \
        {                                                                                                              \
            const float xl_re = left_re[k], xl_im = left_im[k], xr_re = right_re[k], xr_im = right_im[k];              \
            sum_left_re[k] assign ll_re[k] * xl_re - ll_im[k] * xl_im + rl_re[k] * xr_re - rl_im[k] * xr_im;           \
            sum_left_im[k] assign ll_re[k] * xl_im + ll_im[k] * xl_re + rl_re[k] * xr_im + rl_im[k] * xr_re;           \
            sum_right_re[k] assign lr_re[k] * xl_re - lr_im[k] * xl_im + rr_re[k] * xr_re - rr_im[k] * xr_im;          \
            sum_right_im[k] assign lr_re[k] * xl_im + lr_im[k] * xl_re + rr_re[k] * xr_im + rr_im[k] * xr_re;          \
        }                                                                                                              \
    }

using ComplexMultiply = void (*) (const float*, const float*, const float*, const float*, float*, float*, int) noexcept;
using TrueStereoMultiply = void (*) (const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     const float*,
                                     float*,
                                     float*,
                                     float*,
                                     float*,
                                     int) noexcept;

// Each kernel comes in an assigning and an adding form. The assigning one handles partition 0,
// which spares a pass that clears the sums before every cycle.
LOFTMERE_COMPLEX_MULTIPLY (multiply_plain, =, )
LOFTMERE_COMPLEX_MULTIPLY (multiply_add_plain, +=, )
LOFTMERE_TRUE_STEREO_MULTIPLY (true_stereo_plain, =, )
LOFTMERE_TRUE_STEREO_MULTIPLY (true_stereo_add_plain, +=, )

#if LOFTMERE_HAS_AVX2_BUILDS
LOFTMERE_COMPLEX_MULTIPLY (multiply_avx2, =, LOFTMERE_AVX2)
LOFTMERE_COMPLEX_MULTIPLY (multiply_add_avx2, +=, LOFTMERE_AVX2)
LOFTMERE_TRUE_STEREO_MULTIPLY (true_stereo_avx2, =, LOFTMERE_AVX2)
LOFTMERE_TRUE_STEREO_MULTIPLY (true_stereo_add_avx2, +=, LOFTMERE_AVX2)

const bool use_avx2 = cpu_has_avx2_fma();
// Chosen once, during static initialisation. use_avx2 has to stay defined above these pointers,
// since a file's dynamic initialisers run in the order they are written.
const ComplexMultiply complex_multiply_set = use_avx2 ? multiply_avx2 : multiply_plain;
const ComplexMultiply complex_multiply_add = use_avx2 ? multiply_add_avx2 : multiply_add_plain;
const TrueStereoMultiply true_stereo_set = use_avx2 ? true_stereo_avx2 : true_stereo_plain;
const TrueStereoMultiply true_stereo_add = use_avx2 ? true_stereo_add_avx2 : true_stereo_add_plain;
#else
const ComplexMultiply complex_multiply_set = multiply_plain;
const ComplexMultiply complex_multiply_add = multiply_add_plain;
const TrueStereoMultiply true_stereo_set = true_stereo_plain;
const TrueStereoMultiply true_stereo_add = true_stereo_add_plain;
#endif
} // namespace

// Sizes every level for the longest response, so a later change of set needs no new memory here.
// Small levels get their buffers at once, staged ones only reserve theirs.
void PartitionedTail::allocate()
{
    static std::atomic<unsigned> instances{0};
    // Gives each instance its own number, from which its transform windows are derived below.
    // Relaxed order is enough: the numbers must differ, but no other memory depends on them.
    schedule = instances.fetch_add (1, std::memory_order_relaxed);

    for (auto& channel : input)
        channel.allocate (input_ring_size);
    for (auto& slot : output)
        for (auto& channel : slot)
            channel.allocate (output_ring_size);

    for (int l = 0; l < num_levels; ++l)
    {
        auto& state = states[(std::size_t)l];
        const auto& level = levels[(std::size_t)l];
        state.index = l;
        state.block = level.block;
        state.ticks = level.block / tick;
        // Rounded up, so a short last partition still gets a place: the last level covers 524224 -
        // 131072 = 393152 taps, just under six blocks of 65536, and gets 6. The first level gets
        // (256 - 64) / 32 = 6.
        state.max_partitions = partitions_for (l, max_kernel_length);
        // A transform of 2 * block samples has block + 1 bins, here rounded up to 16 floats: 33
        // bins take 48. The imaginary parts start one stride after the real ones in the delay line
        // and the sums.
        state.stride = spectrum_stride (level.block);
        if (l >= first_staged_level())
        {
            // Reserved only: made resident when a set first reaches the level.
            state.delay_line.reserve (2 * (std::size_t)state.max_partitions * 2 * state.stride);
            for (auto& slot : state.sums)
                for (auto& channel : slot)
                    channel.reserve (2 * state.stride);
            state.time.reserve (2 * (std::size_t)level.block);
            // copy_input reads the two blocks that end at cycle_end piece by piece during the
            // cycle, while up to one more block of input arrives. Three blocks have room for both.
            for (auto& channel : state.kept_input)
                channel.reserve (3 * (std::size_t)level.block);
            for (auto& slot : state.held_output)
                for (auto& channel : slot)
                    channel.reserve (held_floats (level.block));
            state.staged = &StagedRealFft::for_size (2 * level.block);
            state.scratch.reserve (state.staged->scratch_floats());
            // At least one piece even when a block is smaller than the piece size, because the
            // counts are used as divisors in forward_piece and inverse_piece.
            state.copy_pieces = std::max (1, 2 * level.block / copy_piece_floats);
            state.add_pieces = std::max (1, level.block / add_piece_floats);
            // The order within a transform's units follows from these sums: the copies precede the
            // forward pieces, and the output additions follow the inverse pieces. forward_piece
            // and inverse_piece tell them apart by comparing the piece number with the first term.
            state.forward_units = state.copy_pieces + state.staged->forward_pieces();
            state.inverse_units = state.staged->inverse_pieces() + state.add_pieces;
        }
        else
        {
            // Two input channels, max_partitions spectra each, real and imaginary parts of one
            // stride each. For the first level that is 2 * 6 * 2 * 48 = 1152 floats.
            state.delay_line.allocate (2 * (std::size_t)state.max_partitions * 2 * state.stride);
            for (auto& slot : state.sums)
                for (auto& channel : slot)
                    channel.allocate (2 * state.stride);
            state.time.allocate (2 * (std::size_t)level.block);
            if (level.block >= halved_from_block)
            {
                // inverse writes a halved transform's output to `results` and nowhere else, and
                // those are allocated for staggered levels alone. So halved_from_block must not be
                // below staggered_from_block.
                state.halved = &HalvedRealFft::for_size (2 * level.block);
                state.spectrum.allocate (state.halved->spectra_floats());
                // Four units each way: forward, the copy split into even and odd samples, two half
                // transforms and the combining step; inverse, the split, two halves and the
                // interleaving of the output.
                state.forward_units = state.inverse_units = 4;
            }
            else
            {
                // Room for block + 1 complex bins with real and imaginary parts interleaved,
                // unlike the delay line and the sums, which keep them apart.
                state.spectrum.allocate (2 * (std::size_t)level.block + 2);
                state.plan = &RealFftPlan::for_size (2 * level.block);
                // Three units are the copy in, the transform and the copy out; one unit does all
                // of them in a single call.
                state.forward_units = state.inverse_units = level.block >= split_from_block ? 3 : 1;
            }
        }

        // By default a level's work spreads over its whole cycle, ticks [0, ticks). The staggered
        // levels narrow this window below.
        state.first_tick = 0;
        state.last_tick = state.ticks;
        state.staggered = state.staged == nullptr && level.block >= staggered_from_block;
        state.writing = 0;
        state.result_ready = {};
        if (state.staggered)
        {
            // Steps coprime to the number of windows, so consecutive instances land far apart.
            const auto steps = (unsigned)stagger_steps (state.ticks);
            state.first_tick = (int)((schedule * 37u) % steps);
            // A second multiplier with an offset varies the window's end separately from its
            // start. Instance 0 begins at tick 0 and stops 11 % steps ticks early. The two offsets
            // together must stay below `ticks`, since run_tick divides by the window's length.
            state.last_tick = state.ticks - (int)((schedule * 23u + 11u) % steps);
            // Two sets take turns: the cycle under way writes one while the results of the cycle
            // before are played from the other. Each holds a full block per slot and channel.
            for (auto& set : state.results)
                for (auto& slot : set)
                    for (auto& channel : slot)
                        channel.allocate ((std::size_t)level.block);
        }
        // The buffers come zeroed: clearing them again would cost a pass over all of them.
        state.active = false;
        state.newest = 0;
        // Zeroed spectra are the correct history of an input that was silent until now, so all
        // partitions count as valid from the start.
        state.valid_partitions = state.max_partitions;
    }
}

// Touches the reserved memory of the staged levels ahead of their first use, so that run_tick does
// not have to. Until it has finished, run_tick keeps those levels at rest.
void PartitionedTail::make_large_levels_resident() noexcept
{
    // Does nothing before allocate or when the work is already done, so it may be called again at
    // no cost. The acquire load pairs with the release store at the end.
    if (!is_allocated() || large_levels_resident.load (std::memory_order_acquire))
        return;
    for (int l = first_staged_level(); l < num_levels; ++l)
    {
        auto& state = states[(std::size_t)l];
        state.delay_line.make_resident();
        for (auto& slot : state.sums)
            for (auto& channel : slot)
                channel.make_resident();
        state.time.make_resident();
        state.scratch.make_resident();
        for (auto& channel : state.kept_input)
            channel.make_resident();
        for (auto& slot : state.held_output)
            for (auto& channel : slot)
                channel.make_resident();
    }
    // Orders the pages' first writes before the audio thread's first use of them.
    large_levels_resident.store (true, std::memory_order_release);
}

// Returns the engine to silence without giving up memory. Sums and results may keep old values:
// partition 0 overwrites the sums, and result_ready keeps stale results from being added.
void PartitionedTail::clear() noexcept
{
    for (auto& channel : input)
        channel.clear();
    for (auto& slot : output)
        for (auto& channel : slot)
            channel.clear();
    // Read once, so that all levels in this pass are treated alike even if the flag changes
    // meanwhile.
    const bool large_resident = large_levels_are_resident();
    for (auto& state : states)
    {
        if (state.staged != nullptr)
        {
            // Pages not resident yet hold zeros and must stay untouched.
            if (!large_resident)
                continue;
            for (auto& channel : state.kept_input)
                channel.clear();
            for (auto& slot : state.held_output)
                for (auto& channel : slot)
                    channel.clear();
            // The held rings are zero now, so release_held_output can skip these slots until
            // add_output holds something again.
            state.held_until = {};
        }
        state.delay_line.clear();
        state.result_ready = {};
        state.writing = 0;
        // Drops the rest of a cycle under way. Its remaining units would mix cleared spectra with
        // half-finished sums, so the level waits for its next cycle boundary to start over.
        state.active = false;
        state.newest = 0;
        // Cleared: the whole delay line holds the silence before now.
        state.valid_partitions = state.max_partitions;
    }
}

// Counts the staged levels' buffers only once they are resident, since reserved pages that were
// never touched take up no memory yet. The figure therefore grows after
// make_large_levels_resident.
std::size_t PartitionedTail::bytes() const noexcept
{
    std::size_t total = sizeof (*this);
    for (const auto& channel : input)
        total += channel.bytes();
    for (const auto& slot : output)
        for (const auto& channel : slot)
            total += channel.bytes();
    const bool large_resident = large_levels_are_resident();
    for (const auto& state : states)
    {
        if (state.staged != nullptr)
        {
            if (!large_resident)
                continue;
            for (const auto& channel : state.kept_input)
                total += channel.bytes();
            for (const auto& slot : state.held_output)
                for (const auto& channel : slot)
                    total += channel.bytes();
        }
        total += state.delay_line.bytes() + state.time.bytes() + state.spectrum.bytes() + state.scratch.bytes();
        for (const auto& set : state.results)
            for (const auto& slot : set)
                for (const auto& channel : slot)
                    total += channel.bytes();
        for (const auto& slot : state.sums)
            for (const auto& channel : slot)
                total += channel.bytes();
    }
    return total;
}

// Says into how many ranges of bins a partition's multiply-add is cut. run_tick records the answer
// for the whole cycle, and run_unit works from that record.
int PartitionedTail::pieces_per_partition (const KernelSet& set, int level) noexcept
{
    // A true-stereo partition does twice the multiply-adds of a stereo one; on the levels that
    // spread their work over several ticks it is split in two halves of its bins, so no tick
    // carries more than a stereo partition's share. Partitions larger than `bins_per_piece` are
    // split as well.
    const int block = levels[(std::size_t)level].block;
    // Blocks smaller than bins_per_piece divide to 0 and are raised to one piece.
    const int parts = std::max (1, block / bins_per_piece);
    return set.is_true_stereo() && block >= true_stereo_split_block ? 2 * parts : parts;
}

// One slot with partitions here is enough, because all slots share the level's input spectra.
// Empty slots count as not using it.
bool PartitionedTail::level_in_use (int level, const std::array<const KernelSet*, num_slots>& slots) noexcept
{
    for (const auto* set : slots)
        if (set != nullptr && set->partitions (level) > 0)
            return true;
    return false;
}

// Advances all levels by the tick that starts at `position`. Positions must be multiples of a tick
// and move on by one tick per call, since a cycle starts only in the call that meets its boundary.
// The input before `position` must already be in the rings, as a cycle starting here reads up to
// it.
void PartitionedTail::run_tick (std::uint64_t position, const std::array<const KernelSet*, num_slots>& slots) noexcept
{
    // add_output measures from here how far ahead it may write directly into the output ring.
    now = position;
    const bool large_resident = large_levels_are_resident();
    // Has to precede this tick's units: they may add directly to the positions that now come
    // within reach, and what was held for those positions goes in first.
    if (large_resident)
        release_held_output (position);

    for (auto& state : states)
    {
        const auto phase = (std::uint64_t)levels[(std::size_t)state.index].phase;
        const auto block = (std::uint64_t)state.block;
        // Adding a block keeps the unsigned difference from going below zero when position is less
        // than phase. With block 128 and phase 32, position 0 gives 96 / 32 = tick 3 and position
        // 32 gives tick 0.
        const int tick_in_cycle = (int)(((position + block - phase) % block) / (std::uint64_t)tick);

        if (tick_in_cycle == 0)
        {
            // A large level no set uses rests, transforms and all. When a set needs it again,
            // its delay line fills anew: partitions older than its restart count as silence.
            if (state.staged != nullptr && (!large_resident || !level_in_use (state.index, slots)))
            {
                state.active = false;
                // Spectra from before the rest no longer line up with the partitions. Counting up
                // again from zero lets the first cycle after a restart use partition 0 alone, the
                // next one partitions 0 and 1, and so on.
                state.valid_partitions = 0;
                continue;
            }
            state.active = true;
            state.cycle_end = position;
            // Moves on in the circular delay line, so the oldest spectrum's place becomes the
            // newest. It still holds old data until this cycle's forward units have filled it.
            state.newest = (state.newest + 1) % state.max_partitions;
            state.valid_partitions = std::min (state.valid_partitions + 1, state.max_partitions);
            // The list holds both channels' forward units, then the multiply-adds slot by slot,
            // then two channels of inverse units per slot in use. With single-unit transforms and
            // one stereo set of six whole partitions that is 2 + 6 + 2 = 10 units.
            state.units = 2 * state.forward_units;
            for (int s = 0; s < num_slots; ++s)
            {
                const auto* set = slots[(std::size_t)s];
                const int parts = set != nullptr ? std::min (set->partitions (state.index), state.valid_partitions) : 0;
                const int pieces = set != nullptr ? pieces_per_partition (*set, state.index) : 1;
                // Fixed for the whole cycle. run_unit and unit_weight decode a unit's number from
                // these counts, so a set exchanged in mid-cycle must not change them.
                state.cycle_partitions[(std::size_t)s] = parts;
                state.cycle_pieces[(std::size_t)s] = pieces;
                state.units += parts > 0 ? parts * pieces + 2 * state.inverse_units : 0;
            }
            state.units_done = 0;
            state.weight_done = 0;
            state.weight_total = 0;
            // Summed with the same function that run_tick uses to tick units off, so weight_done
            // meets weight_total exactly when the last unit has run.
            for (int unit = 0; unit < state.units; ++unit)
                state.weight_total += unit_weight (state, unit);
            if (state.staggered)
            {
                // The set just finished becomes the one to play, and the older one, played out
                // over the last cycle, is marked empty for reuse.
                state.writing = 1 - state.writing;
                state.result_ready[(std::size_t)state.writing] = {};
            }
        }

        // Comes before the check for an active cycle because it belongs to the cycle before. That
        // cycle's window ended no later than its last tick, so its results are complete at tick 0.
        if (state.staggered)
            add_due_results (state, position, tick_in_cycle);

        if (!state.active)
            continue;

        // Spreads the cycle's units over the ticks of its window by their weights, so a tick
        // after a transform runs less; the window's last tick finishes them.
        const int span = state.last_tick - state.first_tick;
        // Ticks of the window begun so far, this one included: 0 before it opens, which gives a
        // target of 0, and the full span from its last tick on.
        const int into_window = std::clamp (tick_in_cycle - state.first_tick + 1, 0, span);
        // Rounds up, so the work runs slightly early and never late. A weight of 10 over four
        // ticks gives the targets 3, 5, 8 and 10; at the full span the target is exactly the
        // total.
        const int target = (into_window * state.weight_total + span - 1) / span;
        while (state.units_done < state.units && state.weight_done < target)
        {
            state.weight_done += unit_weight (state, state.units_done);
            run_unit (state, state.units_done++, slots);
        }

        // All units have run by now, as the window closes no later than the cycle. The level stays
        // idle until the next boundary starts a new list.
        if (tick_in_cycle == state.ticks - 1)
            state.active = false;
    }
}

// Must divide the unit numbers into the same ranges as run_unit, or the heavy transforms would be
// counted as light units and pile up in one tick.
int PartitionedTail::unit_weight (const LevelState& state, int unit) noexcept
{
    // Levels whose whole transforms run as several units: each transform (or half of one)
    // weighs about as much as three of the level's other units. The rest weigh one each.
    if (state.staged != nullptr || state.forward_units == 1)
        return 1;
    // Of three units the middle one is the transform; of four, the middle two are its halves. The
    // first and last ones copy, split or combine.
    const auto transform_weight = [] (int units, int piece) noexcept
    { return (units == 3 && piece == 1) || (units == 4 && (piece == 1 || piece == 2)) ? 3 : 1; };
    if (unit < 2 * state.forward_units)
        return transform_weight (state.forward_units, unit % state.forward_units);
    // Taking off all slots' multiply-adds leaves a negative number for a multiply-add and zero or
    // more for an inverse unit. With 6 of them, unit 5 after the forward ones becomes -1 and unit
    // 6 becomes 0.
    unit -= 2 * state.forward_units;
    for (int s = 0; s < num_slots; ++s)
        unit -= state.cycle_partitions[(std::size_t)s] * state.cycle_pieces[(std::size_t)s];
    if (unit < 0)
        return 1;
    // The remainder works across channels and slots alike, since each slot in use adds a whole
    // multiple of inverse_units.
    return transform_weight (state.inverse_units, unit % state.inverse_units);
}

// Finds the work behind a unit's number by taking off one group after another. With three forward
// units, units 0 to 2 are the left channel's and 3 to 5 the right's; the multiply-adds come next
// and the inverse units last.
void PartitionedTail::run_unit (LevelState& state,
                                int unit,
                                const std::array<const KernelSet*, num_slots>& slots) noexcept
{
    if (unit < 2 * state.forward_units)
    {
        forward_piece (state, unit / state.forward_units, unit % state.forward_units);
        return;
    }
    unit -= 2 * state.forward_units;

    for (int s = 0; s < num_slots; ++s)
    {
        const int pieces = state.cycle_pieces[(std::size_t)s];
        const int parts = state.cycle_partitions[(std::size_t)s];
        if (unit < parts * pieces)
        {
            // A slot emptied or refilled during the cycle only feeds output nobody will hear.
            const auto* set = slots[(std::size_t)s];
            // All pieces of one partition run before the next partition starts. So partition 0 has
            // assigned every bin of the sums before any later partition adds to them.
            const int partition = unit / pieces;
            // The set may have changed since the cycle began and may have fewer partitions than
            // were counted then, so the index is checked against the set that is there now.
            if (set != nullptr && partition < set->partitions (state.index))
            {
                // Whole cache lines: the first piece ends on a multiple of 16 bins.
                const int bins = state.block + 1;
                // 2049 bins in two pieces give 1025, rounded up to 1040: the pieces are [0, 1040)
                // and [1040, 2049).
                const int span = ((bins + pieces - 1) / pieces + 15) / 16 * 16;
                // The rounding can use up the bins early. 33 bins in four pieces have a span of
                // 16, so the pieces start at 0, 16, 32 and 33, and the last one is empty.
                const int first = std::min (bins, unit % pieces * span);
                multiply_add (state, s, *set, partition, first, std::min (bins, first + span));
            }
            return;
        }
        unit -= parts * pieces;
    }

    for (int s = 0; s < num_slots; ++s)
    {
        // Such a slot was given no inverse units when the list was made, so it must not use up any
        // numbers here either.
        if (state.cycle_partitions[(std::size_t)s] == 0)
            continue;
        if (unit < 2 * state.inverse_units)
        {
            // For a slot emptied in mid-cycle the unit passes without work. On a staggered level
            // result_ready then stays false, and nothing half-finished is played.
            if (slots[(std::size_t)s] != nullptr)
                inverse_piece (state, s, unit / state.inverse_units, unit % state.inverse_units);
            return;
        }
        unit -= 2 * state.inverse_units;
    }
}

void PartitionedTail::copy_input (LevelState& state, int channel, std::size_t first, std::size_t count) noexcept
{
    // Samples [first, first + count) of the 2 * block that end at cycle_end.
    const auto size = (std::size_t) (2 * state.block);
    if (state.staged != nullptr)
    {
        // Three blocks are not a power of two, so the index wraps by remainder instead of a mask.
        // At cycle_end 160 with a block of 65536, the window starts at 160 + 196608 - 131072 =
        // 65696.
        const auto kept = state.kept_input[(std::size_t)channel].size();
        // (Adding `kept` first: the first cycles reach back before position 0.)
        const auto from = (std::size_t) ((state.cycle_end + kept - size + first) % kept);
        const float* ring = state.kept_input[(std::size_t)channel].data();
        const auto before_wrap = std::min (count, kept - from);
        std::copy (ring + from, ring + from + before_wrap, state.time.data() + first);
        std::copy (ring, ring + (count - before_wrap), state.time.data() + first + before_wrap);
        return;
    }
    // Before the first two blocks have passed, the unsigned subtraction wraps around. The mask
    // still gives the right place, as the ring's length is a power of two: 64 samples before
    // position 0 lie 64 from the ring's end.
    const auto from = (std::size_t) (state.cycle_end - size + first) & input_ring_mask;
    const float* ring = input[(std::size_t)channel].data();
    const auto before_wrap = std::min (count, input_ring_size - from);
    if (state.halved == nullptr)
    {
        std::copy (ring + from, ring + from + before_wrap, state.time.data() + first);
        std::copy (ring, ring + (count - before_wrap), state.time.data() + first + before_wrap);
        return;
    }
    // The even samples to the first half, the odd ones to the second.
    float* even = state.time.data();
    float* odd = even + state.block;
    // `at` is the place within the window, not the ring, and its parity decides which half a
    // sample belongs to. The second call therefore carries on correctly even when the wrap falls
    // between an even and an odd sample.
    const auto spread = [&] (const float* __restrict samples, std::size_t at, std::size_t run)
    {
        std::size_t i = 0;
        // Brings `at` to an even place before the pairs. If the first run had 3 samples, the
        // second starts at 3: its first sample goes to odd[1] and its pairs continue at index 2.
        if ((at & 1) != 0 && run > 0)
            odd[at++ >> 1] = samples[i++];
        float* __restrict to_even = even + (at >> 1);
        float* __restrict to_odd = odd + (at >> 1);
        const std::size_t pairs = (run - i) / 2;
        for (std::size_t p = 0; p < pairs; ++p)
        {
            to_even[p] = samples[i + 2 * p];
            to_odd[p] = samples[i + 2 * p + 1];
        }
        // An unpaired last sample sits at an even place, because the pairs began at one.
        if (i + 2 * pairs < run)
            to_even[pairs] = samples[run - 1];
    };
    spread (ring + from, first, before_wrap);
    spread (ring, first + before_wrap, count - before_wrap);
}

// Runs one unit of a channel's forward transform. Staged levels are handled here, the others in
// forward.
void PartitionedTail::forward_piece (LevelState& state, int channel, int piece) noexcept
{
    if (state.staged == nullptr)
    {
        forward (state, channel, piece);
        return;
    }
    if (piece < state.copy_pieces)
    {
        // copy_pieces has to divide 2 * block evenly, otherwise the window's last samples would
        // not be copied.
        const auto span = (std::size_t) (2 * state.block / state.copy_pieces);
        copy_input (state, channel, (std::size_t)piece * span, span);
        return;
    }
    // The staged transform gets the delay line's newest entry itself as its output. Nothing reads
    // that entry until both channels' forward units are done.
    float* re = state.line (channel, 0);
    state.staged->forward_piece (
        piece - state.copy_pieces, state.time.data(), re, re + state.stride, state.scratch.data());
}

void PartitionedTail::forward (LevelState& state, int channel, int piece) noexcept
{
    if (state.halved != nullptr)
    {
        // Piece 0 sorts the window into even and odd samples, pieces 1 and 2 transform one half
        // each, and piece 3 joins the two spectra in the delay line.
        if (piece == 0)
            copy_input (state, channel, 0, (std::size_t) (2 * state.block));
        else if (piece < 3)
            state.halved->forward_half (piece - 1, state.time.data(), state.spectrum.data());
        else
        {
            float* re = state.line (channel, 0);
            state.halved->combine (state.spectrum.data(), re, re + state.stride);
        }
        return;
    }
    // One unit, or three: the copy in, the transform, the copy into the delay line.
    const bool whole = state.forward_units == 1;
    if (whole || piece == 0)
        copy_input (state, channel, 0, (std::size_t) (2 * state.block));
    if (whole || piece == 1)
        static_cast<const RealFftPlan*> (state.plan)->transform (state.time.data(), state.spectrum.data());
    if (whole || piece == 2)
    {
        float* re = state.line (channel, 0);
        float* im = re + state.stride;
        const float* spectrum = state.spectrum.data();
        // Runs up to and including `block`: a real transform of 2 * block samples has block + 1
        // bins, the last at half the sample rate.
        for (int k = 0; k <= state.block; ++k)
        {
            re[k] = spectrum[2 * k];
            im[k] = spectrum[2 * k + 1];
        }
    }
}

// Multiplies bins [first, last) of one partition with the input spectrum that is `partition`
// cycles old and puts the product into the slot's sums. The set's spectra must use the same stride
// as the level's, as one stride serves both here.
void PartitionedTail::multiply_add (
    LevelState& state, int slot, const KernelSet& set, int partition, int first, int last) noexcept
{
    const int bins = last - first;
    const auto stride = state.stride;
    auto& sums = state.sums[(std::size_t)slot];
    if (!set.is_true_stereo())
    {
        for (int c = 0; c < 2; ++c)
        {
            const float* h = set.spectrum (state.index, c, partition) + first;
            const float* x = state.line (c, partition) + first;
            float* sum = sums[(std::size_t)c].data() + first;
            // Assigning starts the new cycle's sums and replaces the last cycle's, so partition 0
            // has to come before all the others.
            if (partition == 0)
                complex_multiply_set (h, h + stride, x, x + stride, sum, sum + stride, bins);
            else
                complex_multiply_add (h, h + stride, x, x + stride, sum, sum + stride, bins);
        }
        return;
    }

    // The set keeps its four responses in this order, input before output: index 1 takes the left
    // input to the right output, index 2 the right input to the left.
    const float* ll = set.spectrum (state.index, 0, partition) + first;
    const float* lr = set.spectrum (state.index, 1, partition) + first;
    const float* rl = set.spectrum (state.index, 2, partition) + first;
    const float* rr = set.spectrum (state.index, 3, partition) + first;
    const float* x_left = state.line (0, partition) + first;
    const float* x_right = state.line (1, partition) + first;
    float* y_left = sums[0].data() + first;
    float* y_right = sums[1].data() + first;
    (partition == 0 ? true_stereo_set : true_stereo_add) (ll,
                                                          ll + stride,
                                                          lr,
                                                          lr + stride,
                                                          rl,
                                                          rl + stride,
                                                          rr,
                                                          rr + stride,
                                                          x_left,
                                                          x_left + stride,
                                                          x_right,
                                                          x_right + stride,
                                                          y_left,
                                                          y_left + stride,
                                                          y_right,
                                                          y_right + stride,
                                                          bins);
}

void PartitionedTail::inverse_piece (LevelState& state, int slot, int channel, int piece) noexcept
{
    if (state.staged == nullptr)
    {
        inverse (state, slot, channel, piece);
        return;
    }
    const int transform_pieces = state.staged->inverse_pieces();
    if (piece < transform_pieces)
    {
        const float* sum = state.sums[(std::size_t)slot][(std::size_t)channel].data();
        // The staged transform keeps its intermediate state in `time` and `scratch` between calls,
        // so the pieces of one channel must run in order and finish before the next channel
        // starts.
        state.staged->inverse_piece (piece, sum, sum + state.stride, state.time.data(), state.scratch.data());
        return;
    }
    // add_pieces has to divide the block evenly, or its last samples would not reach the output.
    // The source is the second half of `time`, which the next channel's transform overwrites only
    // after these pieces.
    const int span = state.block / state.add_pieces;
    add_output (state, slot, channel, state.time.data() + state.block, (piece - transform_pieces) * span, span);
}

void PartitionedTail::add_due_results (LevelState& state, std::uint64_t position, int tick_in_cycle) noexcept
{
    // The cycle before covered the block that ends where this cycle began, and its output is
    // heard over this cycle: the tick's share goes in just before it is read, after the other
    // levels' (they write further ahead), the same way in every instance.
    const auto& ready = state.result_ready[(std::size_t) (1 - state.writing)];
    const auto& results = state.results[(std::size_t) (1 - state.writing)];
    const auto at = (std::size_t)position & output_ring_mask;
    // Counting from the cycle's start is right because these levels start exactly two blocks in.
    // For block 2048 and a cycle that ended at P, the first sample is due at P - 2048 + 4096 = P +
    // 2048, where the next cycle begins.
    const auto first = (std::size_t)tick_in_cycle * (std::size_t)tick;
    for (int s = 0; s < num_slots; ++s)
        for (int c = 0; c < 2; ++c)
            if (ready[(std::size_t)s][(std::size_t)c])
            {
                float* __restrict sum = output[(std::size_t)s][(std::size_t)c].data() + at;
                const float* __restrict add = results[(std::size_t)s][(std::size_t)c].data() + first;
                for (int i = 0; i < tick; ++i)
                    sum[i] += add[i];
            }
}

void PartitionedTail::add_output (
    LevelState& state, int slot, int channel, const float* output_start, int first, int count) noexcept
{
    // The level's output for the block that ended at cycle_end (the second half of the
    // overlap-save transform) is heard `start` samples after that block began.
    const auto& level = levels[(std::size_t)state.index];
    // For the first level with cycle_end 32 this is 32 - 32 + 64 = 64, one block after the input
    // was complete. `first` shifts it for a level that adds its block in pieces.
    const std::uint64_t at =
        state.cycle_end - (std::uint64_t)state.block + (std::uint64_t)level.start + (std::uint64_t)first;
    float* ring = output[(std::size_t)slot][(std::size_t)channel].data();
    const float* result = output_start + first;
    // The ring takes positions up to a ring's length from now; a large level holds the rest
    // until then. No other level has added to those yet, so adding them later sums the same.
    const std::uint64_t reach = now + (std::uint64_t)output_ring_size;
    // The comparison comes first because reach - at would wrap around if `at` lay beyond it. With
    // `at` 96 samples short of the reach and a count of 256, 96 samples are added directly and 160
    // are held.
    const int direct = at >= reach ? 0 : (int)std::min<std::uint64_t> ((std::uint64_t)count, reach - at);
    for (int done = 0; done < direct;)
    {
        // Runs up to the ring's end, so the loop runs over contiguous floats.
        const auto from = (std::size_t) (at + (std::uint64_t)done) & output_ring_mask;
        const int run = (int)std::min<std::size_t> ((std::size_t) (direct - done), output_ring_size - from);
        float* sum = ring + from;
        const float* add = result + done;
        for (int i = 0; i < run; ++i)
            sum[i] += add[i];
        done += run;
    }
    if (direct == count)
        return;
    auto& held = state.held_output[(std::size_t)slot][(std::size_t)channel];
    // Copied, not added: the ring belongs to this level, slot and channel alone, and the outputs
    // of successive cycles follow each other without overlap.
    for (int done = direct; done < count;)
    {
        const auto from = (std::size_t) ((at + (std::uint64_t)done) % held.size());
        const int run = (int)std::min<std::size_t> ((std::size_t) (count - done), held.size() - from);
        std::copy (result + done, result + done + run, held.data() + from);
        done += run;
    }
    auto& until = state.held_until[(std::size_t)slot];
    // Marks the end of what is held, so release_held_output can skip a slot with nothing left. The
    // maximum keeps a piece from moving the mark back.
    until = std::max (until, at + (std::uint64_t)count);
}

void PartitionedTail::release_held_output (std::uint64_t position) noexcept
{
    // The positions that come within the rings' reach with this tick. The levels that add
    // ahead add to a position at most two of their blocks ahead, after this; the staggered ones
    // add in the tick it is heard.
    static_assert (output_ring_size >= 2 * (std::size_t)largest_block_adding_ahead() + tick);
    // Both rings' lengths are multiples of a tick, so the tick's positions lie contiguous in each.
    static_assert (output_ring_size % tick == 0 && held_floats (largest_block) % tick == 0);
    // Equals the reach that add_output used in the tick before. Each held position therefore
    // passes over exactly once, in the tick that first brings it within the ring.
    const std::uint64_t first = position + (std::uint64_t)output_ring_size - (std::uint64_t)tick;
    for (int l = first_staged_level(); l < num_levels; ++l)
    {
        // Does not ask whether the level is active: output held before it went to rest is still
        // due.
        auto& state = states[(std::size_t)l];
        for (int s = 0; s < num_slots; ++s)
        {
            if (first >= state.held_until[(std::size_t)s])
                continue;
            for (int c = 0; c < 2; ++c)
            {
                auto& held = state.held_output[(std::size_t)s][(std::size_t)c];
                // The same position has a different index in each ring, as their lengths differ: a
                // remainder for the held ring, a mask for the output ring.
                float* __restrict value = held.data() + (std::size_t) (first % held.size());
                float* __restrict sum =
                    output[(std::size_t)s][(std::size_t)c].data() + ((std::size_t)first & output_ring_mask);
                for (int i = 0; i < tick; ++i)
                {
                    // Only what was held: adding a zero could turn a -0 the level added
                    // directly into a +0.
                    sum[i] = value[i] != 0.0f ? sum[i] + value[i] : sum[i];
                    // Emptied for the ring's next lap, when the same place stands for a later
                    // position and an old value would be heard again.
                    value[i] = 0.0f;
                }
            }
        }
    }
}

// Turns a slot's sums for one channel into a block of output, in one, three or four units. Halved
// and staggered levels keep the block for add_due_results; the others add it at once.
void PartitionedTail::inverse (LevelState& state, int slot, int channel, int piece) noexcept
{
    if (state.halved != nullptr)
    {
        if (piece == 0)
        {
            const float* sum = state.sums[(std::size_t)slot][(std::size_t)channel].data();
            state.halved->split (sum, sum + state.stride, state.spectrum.data());
        }
        else if (piece < 3)
            state.halved->inverse_half (piece - 1, state.spectrum.data(), state.time.data());
        else
        {
            // Overlap-save: the second half is the output, its samples taken from the even and
            // the odd halves in turn.
            const auto set = (std::size_t)state.writing;
            float* result = state.results[set][(std::size_t)slot][(std::size_t)channel].data();
            // `time` holds the even samples in its first half and the odd ones in its second. The
            // output's second half thus begins block / 2 into each: for block 8192, at 4096 and at
            // 12288.
            const float* even = state.time.data() + state.block / 2;
            const float* odd = state.time.data() + state.block + state.block / 2;
            for (int i = 0; i < state.block / 2; ++i)
            {
                result[2 * i] = even[i];
                result[2 * i + 1] = odd[i];
            }
            // Set by the last piece only, so add_due_results never plays a block that is still
            // incomplete.
            state.result_ready[set][(std::size_t)slot][(std::size_t)channel] = true;
        }
        return;
    }
    // One unit, or three: the copy of the sums in, the transform, the output.
    const bool whole = state.inverse_units == 1;
    float* spectrum = state.spectrum.data();
    if (whole || piece == 0)
    {
        const float* sum = state.sums[(std::size_t)slot][(std::size_t)channel].data();
        for (int k = 0; k <= state.block; ++k)
        {
            // Interleaves the parts again for the plan, the reverse of the copy at the end of
            // forward.
            spectrum[2 * k] = sum[k];
            spectrum[2 * k + 1] = sum[(std::size_t)k + state.stride];
        }
    }
    if (whole || piece == 1)
        static_cast<const RealFftPlan*> (state.plan)->inverse_transform (spectrum, state.time.data());
    // The first two of three units end here; the output waits for the third, when the transform is
    // complete.
    if (!whole && piece != 2)
        return;
    // Overlap-save: the second half is the output.
    const float* output_start = state.time.data() + state.block;
    if (!state.staggered)
    {
        add_output (state, slot, channel, output_start, 0, state.block);
        return;
    }
    // Written to the set of the cycle under way, which add_due_results starts to read once the
    // next cycle has switched the sets.
    const auto set = (std::size_t)state.writing;
    std::copy (
        output_start, output_start + state.block, state.results[set][(std::size_t)slot][(std::size_t)channel].data());
    state.result_ready[set][(std::size_t)slot][(std::size_t)channel] = true;
}
