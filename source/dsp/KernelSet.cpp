/*
 * Turns two or four impulse responses into data for convolution: the first taps reversed in the
 * time domain, and each level's stretch cut into partitions, zero-padded to twice the block and
 * transformed. A first pass over the levels records offsets and sizes the shared buffer; the
 * second fills it through spectrum(), which relies on those offsets.
 */
#include "KernelSet.h"

#include "FftPlans.h"

#include <algorithm>
#include <stdexcept>

using namespace partition_layout;

std::unique_ptr<KernelSet> KernelSet::build (const std::vector<const std::vector<float>*>& paths, double gain)
{
    if (paths.size() != 2 && paths.size() != 4)
        throw std::invalid_argument ("KernelSet: 2 or 4 paths");

    std::unique_ptr<KernelSet> set (new KernelSet());
    const int count = (int)paths.size();
    set->num_paths = count;
    // Every path is cut to the shortest, so the loops below can index any of them up to `length`.
    std::size_t shortest = (std::size_t)max_kernel_length;
    for (const auto* h : paths)
        shortest = std::min (shortest, h->size());
    const int length = (int)shortest;
    set->used_length = length;

    // Taps beyond a short response become zeros at the front: with 64 taps and length 10, indices
    // 0 to 53 are 0.
    for (int p = 0; p < count; ++p)
        for (int t = 0; t < head_taps; ++t)
            set->head[(size_t)p][(size_t)(head_taps - 1 - t)] =
                t < length ? gain * (double)(*paths[(size_t)p])[(size_t)t] : 0.0;

    std::size_t total = 0;
    for (int l = 0; l < num_levels; ++l)
    {
        set->level_partitions[(size_t)l] = partitions_for (l, length);
        set->level_offsets[(size_t)l] = total;
        total +=
            (size_t)count * (size_t)set->level_partitions[(size_t)l] * 2 * spectrum_stride (levels[(size_t)l].block);
    }
    set->spectra.allocate (total);

    for (int l = 0; l < num_levels; ++l)
    {
        const auto& level = levels[(size_t)l];
        const int block = level.block;
        const auto stride = spectrum_stride (block);
        const auto& plan = RealFftPlan::for_size (2 * block);
        AlignedBuffer<float> time ((size_t)(2 * block));
        AlignedBuffer<float> spectrum ((size_t)(2 * block + 2));
        // Folds the inverse transform's 1 / N into the kernel.
        const double scale = gain / (2.0 * block);

        for (int p = 0; p < count; ++p)
        {
            const auto& h = *paths[(size_t)p];
            for (int q = 0; q < set->level_partitions[(size_t)l]; ++q)
            {
                // Needed for every partition: the transform may have overwritten `time`, and the
                // samples past the block, or past the end of the response, must be zero.
                time.clear();
                const int first = level.start + q * block;
                const int last = std::min ({first + block, length, level.end});
                for (int t = first; t < last; ++t)
                    time[(size_t)(t - first)] = (float)(scale * (double)h[(size_t)t]);
                plan.transform (time.data(), spectrum.data());

                // Writing through the const accessor is allowed here because the set owns this
                // storage and nobody else has it yet.
                auto* re = const_cast<float*> (set->spectrum (l, p, q));
                auto* im = re + stride;
                for (int k = 0; k <= block; ++k)
                {
                    re[k] = spectrum[(size_t)(2 * k)];
                    im[k] = spectrum[(size_t)(2 * k + 1)];
                }
            }
        }
    }
    return set;
}
