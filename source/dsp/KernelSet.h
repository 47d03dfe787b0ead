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
// Threads: built on a non-audio thread, read by the audio thread after the handover, freed on
// a non-audio thread.
class KernelSet
{
public:
    // `left` and `right` are the derived response (same length); only the first
    // max_kernel_length samples are used.
    static std::unique_ptr<KernelSet>
    build (const std::vector<float>& left, const std::vector<float>& right, double gain);

    int length() const noexcept { return used_length; }
    int partitions (int level) const noexcept { return level_partitions[(size_t)level]; }

    // Head taps in reverse order: reversed_head(c)[63 - t] = gain * h[t].
    const double* reversed_head (int channel) const noexcept { return head[(size_t)channel].data(); }

    // Real parts; the imaginary parts follow at + spectrum_stride(block).
    const float* spectrum (int level, int channel, int partition) const noexcept
    {
        const auto stride = partition_layout::spectrum_stride (partition_layout::levels[(size_t)level].block);
        return spectra.data() + level_offsets[(size_t)level] +
               ((size_t)channel * (size_t)level_partitions[(size_t)level] + (size_t)partition) * 2 * stride;
    }

    std::size_t bytes() const noexcept { return sizeof (KernelSet) + spectra.bytes(); }

private:
    KernelSet() = default;

    int used_length = 0;
    std::array<std::array<double, partition_layout::head_taps>, 2> head{};
    std::array<int, partition_layout::num_levels> level_partitions{};
    std::array<std::size_t, partition_layout::num_levels> level_offsets{};
    AlignedBuffer<float> spectra;
};
