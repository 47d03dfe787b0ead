#pragma once

#include "AlignedBuffer.h"
#include "PartitionLayout.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// One derived response, ready for the audio thread: the direct head taps in double and the
// spectra of every FFT partition, already scaled by the output gain and the inverse transform's
// 1 / N. Immutable once built.
//
// A set holds 2 paths (left input to left output, right to right) or 4 for true stereo (left
// to left, left to right, right to left, right to right: path p takes input p / 2 to output
// p % 2). Each partition's spectra of all paths lie together, so the multiply-adds of one
// partition read one stretch of memory.
//
// Threads: built on a non-audio thread, read by the audio thread after the handover, freed on
// a non-audio thread.
class KernelSet
{
public:
    static constexpr int max_paths = 4;

    // `paths` holds 2 or 4 derived responses in the order above (the same vector may stand for
    // several paths); only the first max_kernel_length samples of the shortest are used.
    static std::unique_ptr<KernelSet> build (const std::vector<const std::vector<float>*>& paths, double gain);
    static std::unique_ptr<KernelSet>
    build (const std::vector<float>& left, const std::vector<float>& right, double gain)
    {
        return build ({&left, &right}, gain);
    }

    int length() const noexcept { return used_length; }
    int partitions (int level) const noexcept { return level_partitions[(size_t)level]; }

    int path_count() const noexcept { return num_paths; }
    bool is_true_stereo() const noexcept { return num_paths == 4; }
    int input_of (int path) const noexcept { return num_paths == 4 ? path / 2 : path; }
    int output_of (int path) const noexcept { return num_paths == 4 ? path % 2 : path; }

    // Head taps in reverse order: reversed_head(p)[63 - t] = gain * h_p[t].
    const double* reversed_head (int path) const noexcept { return head[(size_t)path].data(); }

    // Real parts; the imaginary parts follow at + spectrum_stride(block).
    const float* spectrum (int level, int path, int partition) const noexcept
    {
        const auto stride = partition_layout::spectrum_stride (partition_layout::levels[(size_t)level].block);
        return spectra.data() + level_offsets[(size_t)level] +
               ((size_t)partition * (size_t)num_paths + (size_t)path) * 2 * stride;
    }

    std::size_t bytes() const noexcept { return sizeof (KernelSet) + spectra.bytes(); }

private:
    KernelSet() = default;

    int used_length = 0;
    int num_paths = 2;
    std::array<std::array<double, partition_layout::head_taps>, max_paths> head{};
    std::array<int, partition_layout::num_levels> level_partitions{};
    std::array<std::size_t, partition_layout::num_levels> level_offsets{};
    AlignedBuffer<float> spectra;
};
