// Measures what the engine's partition levels are made of on this machine, for choosing the
// layout: FFTW's real transforms (forward and inverse, estimated plans as the engine makes them)
// at every size a level could use, the same transforms cut into pieces for the largest levels
// (total and largest piece), and one complex multiply-add per bin streaming kernels and delay
// lines too large for the caches. Then the cost model per level and the cheapest layout of the
// tail for the longest response. See README.md.

#include "AlignedBuffer.h"
#include "FftPlans.h"
#include "PartitionLayout.h"
#include "StagedFft.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Best of several rounds of `repeats` calls, in nanoseconds per call.
double best_ns (int repeats, const std::function<void()>& work)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < repeats; ++i)
            work();
        best = std::min (best, std::chrono::duration<double, std::nano> (Clock::now() - t0).count() / repeats);
    }
    return best;
}

struct TransformCost
{
    double whole = 0.0;         // forward + inverse, ns
    double staged = 0.0;        // the same in pieces, ns (0 if not offered)
    double largest_piece = 0.0; // ns
    double error = 0.0;         // staged against FFTW, relative to the spectrum's peak
};

TransformCost measure_transform (int size)
{
    TransformCost cost;
    const auto& plan = RealFftPlan::for_size (size);
    AlignedBuffer<float> time ((std::size_t)size), spare ((std::size_t)size), spectrum ((std::size_t)size + 2);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (std::size_t i = 0; i < (std::size_t)size; ++i)
        time[i] = noise (random);
    const int repeats = std::max (3, (1 << 22) / size);
    cost.whole = best_ns (repeats,
                          [&]
                          {
                              std::copy (time.data(), time.data() + size, spare.data());
                              plan.transform (spare.data(), spectrum.data());
                              plan.inverse_transform (spectrum.data(), spare.data());
                          });
    if (size < 16384)
        return cost;

    const auto& staged = StagedRealFft::for_size (size);
    AlignedBuffer<float> scratch (staged.scratch_floats());
    AlignedBuffer<float> re ((std::size_t)size / 2 + 1), im ((std::size_t)size / 2 + 1);
    for (int piece = 0; piece < staged.forward_pieces(); ++piece)
        cost.largest_piece = std::max (
            cost.largest_piece,
            best_ns (3, [&] { staged.forward_piece (piece, time.data(), re.data(), im.data(), scratch.data()); }));
    for (int piece = 0; piece < staged.inverse_pieces(); ++piece)
        cost.largest_piece = std::max (
            cost.largest_piece,
            best_ns (3, [&] { staged.inverse_piece (piece, re.data(), im.data(), spare.data(), scratch.data()); }));
    cost.staged = best_ns (repeats,
                           [&]
                           {
                               for (int piece = 0; piece < staged.forward_pieces(); ++piece)
                                   staged.forward_piece (piece, time.data(), re.data(), im.data(), scratch.data());
                               for (int piece = 0; piece < staged.inverse_pieces(); ++piece)
                                   staged.inverse_piece (piece, re.data(), im.data(), spare.data(), scratch.data());
                           });

    std::copy (time.data(), time.data() + size, spare.data());
    plan.transform (spare.data(), spectrum.data());
    double peak = 0.0, error = 0.0;
    for (int k = 0; k <= size / 2; ++k)
    {
        peak = std::max (peak, (double)std::hypot (spectrum[2 * (std::size_t)k], spectrum[2 * (std::size_t)k + 1]));
        error = std::max (error,
                          (double)std::hypot (spectrum[2 * (std::size_t)k] - re[(std::size_t)k],
                                              spectrum[2 * (std::size_t)k + 1] - im[(std::size_t)k]));
    }
    for (int piece = 0; piece < staged.inverse_pieces(); ++piece)
        staged.inverse_piece (piece, re.data(), im.data(), spare.data(), scratch.data());
    double round_trip = 0.0;
    for (std::size_t i = 0; i < (std::size_t)size; ++i)
        round_trip = std::max (round_trip, std::abs ((double)spare[i] / size - time[i]));
    cost.error = std::max (error / peak, round_trip);
    return cost;
}

// One complex multiply-add per bin, kernels and delay lines streamed from memory: ns per bin.
double multiply_add_ns_per_bin()
{
    const std::size_t bins = 1 << 22; // 32 MiB of kernel and 32 MiB of delay line
    AlignedBuffer<float> kernel (2 * bins), line (2 * bins), sum (2 * 8192);
    const float* h = kernel.data();
    const float* x = line.data();
    float* y = sum.data();
    const double ns = best_ns (2,
                               [&]
                               {
                                   for (std::size_t at = 0; at < bins; at += 8192)
                                   {
                                       const float* h_re = h + 2 * at;
                                       const float* x_re = x + 2 * at;
                                       for (int k = 0; k < 8192; ++k)
                                       {
                                           y[k] += h_re[k] * x_re[k] - h_re[8192 + k] * x_re[8192 + k];
                                           y[8192 + k] += h_re[k] * x_re[8192 + k] + h_re[8192 + k] * x_re[k];
                                       }
                                   }
                               });
    return ns / (double)bins;
}
} // namespace

int main()
{
    std::printf ("transform sizes: FFTW forward + inverse (estimated plans), and cut into pieces\n");
    std::printf ("%8s %12s %14s %12s %16s %10s\n",
                 "points",
                 "whole ns",
                 "ns/sample/ch",
                 "pieces ns",
                 "largest piece ns",
                 "error");
    std::map<int, double> transform_ns;
    for (int size = 64; size <= 262144; size *= 2)
    {
        const auto cost = measure_transform (size);
        const int block = size / 2;
        // What a level of this block runs: the pieces for the large levels, as the engine does.
        transform_ns[block] = block >= partition_layout::staged_from_block ? cost.staged : cost.whole;
        std::printf ("%8d %12.0f %14.2f %12.0f %16.0f %10.1e\n",
                     size,
                     cost.whole,
                     transform_ns[block] / block,
                     cost.staged,
                     cost.largest_piece,
                     cost.error);
    }

    const double mac = multiply_add_ns_per_bin();
    std::printf ("\ncomplex multiply-add streamed from memory: %.3f ns per bin\n\n", mac);

    // Per channel and sample, a level of block B with P partitions costs
    //   (forward + inverse transform of 2B points) / B + P (B + 1) / B * multiply-add.
    const auto level_ns = [&] (int block, int partitions)
    { return transform_ns[block] / block + partitions * (block + 1.0) / block * mac; };

    // The cheapest tail from 16384 taps to 524,224: levels of doubling blocks from 8192, each
    // starting at least two blocks in (where the previous level ends).
    const int first_start = 16384, length = 524224;
    std::printf ("cheapest layouts of taps [%d, %d) by the model, ns per sample and channel:\n", first_start, length);
    struct Choice
    {
        double ns;
        std::vector<std::pair<int, int>> levels; // block, partitions
    };
    const auto print_choice = [&] (const char* name, const Choice& choice)
    {
        std::printf ("  %-28s %7.1f  ", name, choice.ns);
        for (const auto& [block, partitions] : choice.levels)
            std::printf (" %d x %d", partitions, block);
        std::printf ("\n");
    };
    print_choice ("uniform 8192", {level_ns (8192, 62), {{8192, 62}}});
    for (const int largest : {16384, 32768, 65536, 131072})
    {
        // The same search, with blocks up to `largest`.
        std::map<std::pair<int, int>, Choice> known;
        std::function<Choice (int, int)> limited = [&] (int start, int block) -> Choice
        {
            if (auto found = known.find ({start, block}); found != known.end())
                return found->second;
            const int remaining = length - start;
            const int all = (remaining + block - 1) / block;
            Choice best{level_ns (block, all), {{block, all}}};
            for (int partitions = 1; partitions < all; ++partitions)
            {
                const int next_start = start + partitions * block;
                for (int next = 2 * block; next <= largest && 2 * next <= next_start; next *= 2)
                {
                    auto rest = limited (next_start, next);
                    const double ns = level_ns (block, partitions) + rest.ns;
                    if (ns < best.ns)
                    {
                        rest.levels.insert (rest.levels.begin(), {block, partitions});
                        best = {ns, rest.levels};
                    }
                }
            }
            known[{start, block}] = best;
            return best;
        };
        char name[64];
        std::snprintf (name, sizeof (name), "blocks up to %d", largest);
        print_choice (name, limited (first_start, 8192));
    }

    // Candidate layouts of the tail at the lengths rooms have: at 48 kHz 67,452 taps at their
    // recorded length and 134,905 at the largest Size, more at higher rates. A level no response
    // reaches rests (costs nothing); the levels below 16,384 taps are the same in all.
    struct Candidate
    {
        const char* name;
        std::vector<std::pair<int, int>> levels; // block, start
    };
    const std::vector<Candidate> candidates{
        {"uniform 8192 (before)", {{8192, 16384}}},
        {"8192 to 65,536, then 32,768", {{8192, 16384}, {32768, 65536}}},
        {"8192 to 131,072, then 65,536", {{8192, 16384}, {65536, 131072}}},
    };
    std::printf ("\nthe tail from 16,384 taps by layout and response length, ns per sample and channel:\n");
    std::printf ("  %-30s", "");
    const std::vector<int> lengths{40000, 67452, 134905, 262144, 524224};
    for (const int taps : lengths)
        std::printf (" %8d", taps);
    std::printf ("\n");
    for (const auto& candidate : candidates)
    {
        std::printf ("  %-30s", candidate.name);
        for (const int taps : lengths)
        {
            double ns = 0.0;
            for (std::size_t l = 0; l < candidate.levels.size(); ++l)
            {
                const auto [block, start] = candidate.levels[l];
                const int end = l + 1 < candidate.levels.size() ? candidate.levels[l + 1].second : length;
                const int covered = std::min (taps, end) - start;
                // The 8192 level's transforms always run; a larger one rests when not reached.
                if (covered > 0)
                    ns += level_ns (block, (covered + block - 1) / block);
                else if (block == 8192)
                    ns += level_ns (block, 0);
            }
            std::printf (" %8.1f", ns);
        }
        std::printf ("\n");
    }
    return 0;
}