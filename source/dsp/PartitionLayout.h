#pragma once

#include <array>
#include <cstddef>

// How the engine splits a response between the direct head and the FFT partition levels.
//
// Taps [0, 64) are convolved directly, in double. Every level after that is uniformly
// partitioned overlap-save with blocks of `block` samples and covers taps [start, end). Each
// level starts two blocks in (start = 2 * block), so the work for one input block may be spread
// over the following block: the result is needed only a block after the input is complete.
// The last level repeats its partition up to the longest response. Each level's block grid is
// shifted by `phase` samples so that the transforms of different levels fall on different ticks.
//
// The blocks grow fourfold up to 8192 with six partitions each, which keeps the small levels'
// transforms cheap for the zero-latency start, and the 8192 level runs on to 131,072 taps, as
// far as most rooms reach at 48 kHz. The long tail then runs in 65,536-sample partitions: per
// sample a level's transforms cost about as much as eleven of its partitions' multiply-adds
// (measured: bench/loftmere_partition_cost_bench), and 6 partitions of 65,536 cost far less
// than the 48 of 8192 they replace; no other layout of doubling blocks costs less by the
// model (bench/README.md has it and the figures).
namespace partition_layout
{
// The engine advances its partition levels every `tick` samples, whatever the host's blocks.
inline constexpr int tick = 32;
inline constexpr int head_taps = 64;
inline constexpr int max_kernel_length = 524224;

struct Level
{
    int block;
    int start;
    int end;
    int phase;
};

inline constexpr std::array<Level, 6> levels{{
    {32, 64, 256, 0},
    {128, 256, 1024, 32},
    {512, 1024, 4096, 64},
    {2048, 4096, 16384, 96},
    {8192, 16384, 131072, 128},
    {65536, 131072, max_kernel_length, 160},
}};

// Levels whose blocks are this large run their transforms in pieces (StagedRealFft), spread
// over their ticks like their multiply-adds; smaller ones run each transform whole.
inline constexpr int staged_from_block = 16384;

// Levels with whole transforms from this block on keep their inverse transforms' results and
// add them to the output just before it is heard, each instance running its transforms in a
// window of ticks of its own (PartitionedTail).
inline constexpr int staggered_from_block = 2048;

inline constexpr int num_levels = (int)levels.size();
inline constexpr int largest_block = levels.back().block;

// The levels from this one on run their transforms in pieces.
constexpr int first_staged_level() noexcept
{
    for (int i = 0; i < num_levels; ++i)
        if (levels[(std::size_t)i].block >= staged_from_block)
            return i;
    return num_levels;
}
// The largest block of the levels that run their transforms whole.
inline constexpr int largest_whole_block = levels[(std::size_t)first_staged_level() - 1].block;

// The largest block of the levels that add their output as soon as it is ready, up to two
// blocks ahead of the tick under way.
constexpr int largest_block_adding_ahead() noexcept
{
    int largest = 0;
    for (const auto& level : levels)
        if (level.block < staggered_from_block && level.block > largest)
            largest = level.block;
    return largest;
}

// Partitions level `index` needs for a response of `length` taps.
constexpr int partitions_for (int index, int length) noexcept
{
    const auto& level = levels[(size_t)index];
    const int covered = (length < level.end ? length : level.end) - level.start;
    return covered <= 0 ? 0 : (covered + level.block - 1) / level.block;
}

// Floats per channel for one partition's spectrum, real and imaginary parts kept apart and
// each padded to a whole cache line.
constexpr std::size_t spectrum_stride (int block) noexcept { return ((std::size_t)block + 1 + 15) / 16 * 16; }

static_assert (levels.front().start == head_taps);
static_assert (levels.front().block == tick);

constexpr bool levels_are_contiguous() noexcept
{
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        if (levels[i].start < 2 * levels[i].block || levels[i].block % tick != 0 || levels[i].phase % tick != 0)
            return false;
        if (i + 1 < levels.size() && levels[i].end != levels[i + 1].start)
            return false;
    }
    return levels.back().end == max_kernel_length;
}
static_assert (levels_are_contiguous());
} // namespace partition_layout
