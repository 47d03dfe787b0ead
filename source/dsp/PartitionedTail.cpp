#include "PartitionedTail.h"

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

using ComplexMultiply = void (*) (const float*, const float*, const float*, const float*, float*, float*, int) noexcept;

LOFTMERE_COMPLEX_MULTIPLY (multiply_plain, =, )
LOFTMERE_COMPLEX_MULTIPLY (multiply_add_plain, +=, )

// On x86-64 there is also a build for AVX2 with FMA, chosen once when the library loads (not
// through an ifunc, which sanitizer runtimes cannot handle that early).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
LOFTMERE_COMPLEX_MULTIPLY (multiply_avx2, =, __attribute__ ((target ("avx2,fma"))))
LOFTMERE_COMPLEX_MULTIPLY (multiply_add_avx2, +=, __attribute__ ((target ("avx2,fma"))))

bool has_avx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

const bool use_avx2 = has_avx2();
const ComplexMultiply complex_multiply_set = use_avx2 ? multiply_avx2 : multiply_plain;
const ComplexMultiply complex_multiply_add = use_avx2 ? multiply_add_avx2 : multiply_add_plain;
#else
const ComplexMultiply complex_multiply_set = multiply_plain;
const ComplexMultiply complex_multiply_add = multiply_add_plain;
#endif
} // namespace

void PartitionedTail::allocate()
{
    for (auto& channel : input)
        channel.allocate (ring_size);
    for (auto& slot : output)
        for (auto& channel : slot)
            channel.allocate (ring_size);

    for (int l = 0; l < num_levels; ++l)
    {
        auto& state = states[(std::size_t)l];
        const auto& level = levels[(std::size_t)l];
        state.index = l;
        state.block = level.block;
        state.ticks = level.block / tick;
        state.max_partitions = partitions_for (l, max_kernel_length);
        state.stride = spectrum_stride (level.block);
        state.delay_line.allocate (2 * (std::size_t)state.max_partitions * 2 * state.stride);
        for (auto& slot : state.sums)
            for (auto& channel : slot)
                channel.allocate (2 * state.stride);
        state.time.allocate (2 * (std::size_t)level.block);
        state.spectrum.allocate (2 * (std::size_t)level.block + 2);
        state.plan = &RealFftPlan::for_size (2 * level.block);
    }
    clear();
}

void PartitionedTail::clear() noexcept
{
    for (auto& channel : input)
        channel.clear();
    for (auto& slot : output)
        for (auto& channel : slot)
            channel.clear();
    for (auto& state : states)
    {
        state.delay_line.clear();
        state.active = false;
        state.newest = 0;
    }
}

std::size_t PartitionedTail::bytes() const noexcept
{
    std::size_t total = sizeof (*this);
    for (const auto& channel : input)
        total += channel.bytes();
    for (const auto& slot : output)
        for (const auto& channel : slot)
            total += channel.bytes();
    for (const auto& state : states)
    {
        total += state.delay_line.bytes() + state.time.bytes() + state.spectrum.bytes();
        for (const auto& slot : state.sums)
            for (const auto& channel : slot)
                total += channel.bytes();
    }
    return total;
}

void PartitionedTail::run_tick (std::uint64_t position, const std::array<const KernelSet*, num_slots>& slots) noexcept
{
    for (auto& state : states)
    {
        const auto phase = (std::uint64_t)levels[(std::size_t)state.index].phase;
        const auto block = (std::uint64_t)state.block;
        const int tick_in_cycle = (int)(((position + block - phase) % block) / (std::uint64_t)tick);

        if (tick_in_cycle == 0)
        {
            state.active = true;
            state.cycle_end = position;
            state.newest = (state.newest + 1) % state.max_partitions;
            state.units = 2;
            for (int s = 0; s < num_slots; ++s)
            {
                const int parts =
                    slots[(std::size_t)s] != nullptr ? slots[(std::size_t)s]->partitions (state.index) : 0;
                state.cycle_partitions[(std::size_t)s] = parts;
                state.units += parts > 0 ? parts + 2 : 0;
            }
            state.units_done = 0;
        }

        if (!state.active)
            continue;

        // Spreads the cycle's units evenly over its ticks; the last tick finishes them.
        const int target = ((tick_in_cycle + 1) * state.units + state.ticks - 1) / state.ticks;
        while (state.units_done < target)
            run_unit (state, state.units_done++, slots);

        if (tick_in_cycle == state.ticks - 1)
            state.active = false;
    }
}

void PartitionedTail::run_unit (LevelState& state,
                                int unit,
                                const std::array<const KernelSet*, num_slots>& slots) noexcept
{
    if (unit < 2)
    {
        forward (state, unit);
        return;
    }
    unit -= 2;

    for (int s = 0; s < num_slots; ++s)
    {
        const int parts = state.cycle_partitions[(std::size_t)s];
        if (unit < parts)
        {
            // A slot emptied or refilled during the cycle only feeds output nobody will hear.
            const auto* set = slots[(std::size_t)s];
            if (set != nullptr && unit < set->partitions (state.index))
                multiply_add (state, s, *set, unit);
            return;
        }
        unit -= parts;
    }

    for (int s = 0; s < num_slots; ++s)
    {
        if (state.cycle_partitions[(std::size_t)s] == 0)
            continue;
        if (unit < 2)
        {
            if (slots[(std::size_t)s] != nullptr)
                inverse (state, s, unit);
            return;
        }
        unit -= 2;
    }
}

void PartitionedTail::forward (LevelState& state, int channel) noexcept
{
    const auto size = (std::size_t) (2 * state.block);
    const auto first = (std::size_t) (state.cycle_end - size) & ring_mask;
    const float* ring = input[(std::size_t)channel].data();
    const auto before_wrap = std::min (size, ring_size - first);
    std::copy (ring + first, ring + first + before_wrap, state.time.data());
    std::copy (ring, ring + (size - before_wrap), state.time.data() + before_wrap);

    static_cast<const RealFftPlan*> (state.plan)->transform (state.time.data(), state.spectrum.data());

    float* re = state.line (channel, 0);
    float* im = re + state.stride;
    const float* spectrum = state.spectrum.data();
    for (int k = 0; k <= state.block; ++k)
    {
        re[k] = spectrum[2 * k];
        im[k] = spectrum[2 * k + 1];
    }
}

void PartitionedTail::multiply_add (LevelState& state, int slot, const KernelSet& set, int partition) noexcept
{
    const int bins = state.block + 1;
    for (int c = 0; c < 2; ++c)
    {
        const float* h = set.spectrum (state.index, c, partition);
        const float* x = state.line (c, partition);
        float* sum = state.sums[(std::size_t)slot][(std::size_t)c].data();
        if (partition == 0)
            complex_multiply_set (h, h + state.stride, x, x + state.stride, sum, sum + state.stride, bins);
        else
            complex_multiply_add (h, h + state.stride, x, x + state.stride, sum, sum + state.stride, bins);
    }
}

void PartitionedTail::inverse (LevelState& state, int slot, int channel) noexcept
{
    const float* sum = state.sums[(std::size_t)slot][(std::size_t)channel].data();
    float* spectrum = state.spectrum.data();
    for (int k = 0; k <= state.block; ++k)
    {
        spectrum[2 * k] = sum[k];
        spectrum[2 * k + 1] = sum[(std::size_t)k + state.stride];
    }
    static_cast<const RealFftPlan*> (state.plan)->inverse_transform (spectrum, state.time.data());

    // Overlap-save: the second half is the level's output for the block that ended at
    // cycle_end, heard `start` samples after that block began.
    const auto& level = levels[(std::size_t)state.index];
    const std::uint64_t first = state.cycle_end - (std::uint64_t)state.block + (std::uint64_t)level.start;
    float* ring = output[(std::size_t)slot][(std::size_t)channel].data();
    const float* result = state.time.data() + state.block;
    for (int i = 0; i < state.block; ++i)
        ring[(std::size_t) (first + (std::uint64_t)i) & ring_mask] += result[i];
}
