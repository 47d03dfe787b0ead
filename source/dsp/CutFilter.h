#pragma once

#include "Smoother.h"
#include "StereoSample.h"

#include <algorithm>
#include <cmath>

// Two-pole state-variable filter (topology-preserving, trapezoidal) with Butterworth damping.
// Gives the high-pass and the low-pass of the same section; the cutoff glides through its
// smoother. Audio thread only.
//
// `processed` runs one sample, working out the coefficients from the gliding cutoff. The block
// calls `high_pass` and `low_pass` do the same while the cutoff glides; once it stands still
// they run the section as a fixed two-state recursion on both channels at once, with the
// coefficients worked out once. Both ways keep the same state, so the section moves from one
// to the other without a seam.
struct CutFilter
{
    struct Outputs
    {
        StereoSample high_pass;
        StereoSample low_pass;
    };

    static constexpr double damping = 1.414213562373095;
    static constexpr double pi = 3.141592653589793;

    // The highest cutoff used, as a share of the sample rate. Above half the rate the
    // prewarped gain turns negative and the section becomes unstable; settings that would
    // reach it (High Cut at 20 kHz with a 22.05 kHz host, say) are held just below.
    static constexpr double highest_cutoff_ratio = 0.49;

    double rate = 44100.0;
    Smoother<double> cutoff;
    StereoSample s1;
    StereoSample s2;

    Outputs processed (StereoSample x) noexcept
    {
        const auto fc = std::min (cutoff.advanced(), highest_cutoff_ratio * rate);
        const auto g = std::tan (fc * pi / rate);
        const auto denominator = g * g + (g * damping + 1.0);

        Outputs out;
        run_channel (x.left, s1.left, s2.left, g, denominator, out.high_pass.left, out.low_pass.left);
        run_channel (x.right, s1.right, s2.right, g, denominator, out.high_pass.right, out.low_pass.right);
        // A value that is not a number would circulate in the state for good: the section
        // starts again from silence instead.
        if (! std::isfinite (s1.left + s2.left + s1.right + s2.right)) [[unlikely]]
        {
            reset_state();
            return {};
        }
        return out;
    }

    // Replaces `count` samples by the section's high-pass or low-pass output.
    void high_pass (StereoSample* io, int count) noexcept { run_block<&Outputs::high_pass> (io, count); }
    void low_pass (StereoSample* io, int count) noexcept { run_block<&Outputs::low_pass> (io, count); }

    void reset_state() noexcept
    {
        s1 = {};
        s2 = {};
    }

private:
    using Pair = double __attribute__ ((vector_size (16)));

    // The section for a fixed cutoff as a recursion on its two states:
    // next s1 = a11 s1 + a12 s2 + b1 x, next s2 = a21 s1 + a22 s2 + b2 x, output = c0 x + c1 s1 + c2 s2.
    struct Recursion
    {
        double a11, a12, a21, a22, b1, b2, c0, c1, c2;

        // One sample on both channels: returns the output and moves the states a (s1) and b (s2) on.
        Pair step (Pair x, Pair& a, Pair& b) const noexcept
        {
            const Pair y = (c0 * x + c1 * a) + c2 * b;
            const Pair next_a = (b1 * x + a12 * b) + a11 * a;
            const Pair next_b = (b2 * x + a22 * b) + a21 * a;
            a = next_a;
            b = next_b;
            return y;
        }
    };

    static void run_channel (double x, double& s1, double& s2, double g, double denominator, double& hp_out, double& lp_out) noexcept
    {
        const auto hp = ((x - (g + damping) * s1) - s2) / denominator;
        const auto a = g * hp;
        const auto bp = s1 + a;
        const auto b = g * bp;
        const auto lp = s2 + b;
        s1 = bp + a;
        s2 = lp + b;
        hp_out = hp;
        lp_out = lp;
    }

    template <StereoSample Outputs::*output>
    Recursion recursion_for (double fc) const noexcept
    {
        // hp = (x - k s1 - s2) / d; s1' = s1 + 2g hp; lp = s2 + g s1 + g^2 hp; s2' = s2 + 2g s1 + 2g^2 hp.
        const auto g = std::tan (fc * pi / rate);
        const auto d = g * g + (g * damping + 1.0);
        const auto k = g + damping;
        const auto h0 = 1.0 / d, h1 = -k / d, h2 = -1.0 / d;
        Recursion r;
        r.b1 = 2.0 * g * h0;
        r.a11 = 1.0 + 2.0 * g * h1;
        r.a12 = 2.0 * g * h2;
        r.b2 = 2.0 * g * g * h0;
        r.a21 = 2.0 * g + 2.0 * g * g * h1;
        r.a22 = 1.0 + 2.0 * g * g * h2;
        if constexpr (output == &Outputs::high_pass)
        {
            r.c0 = h0;
            r.c1 = h1;
            r.c2 = h2;
        }
        else
        {
            r.c0 = g * g * h0;
            r.c1 = g + g * g * h1;
            r.c2 = 1.0 + g * g * h2;
        }
        return r;
    }

    template <StereoSample Outputs::*output>
    void run_block (StereoSample* io, int count) noexcept
    {
        int j = 0;
        for (; j < count && ! cutoff.is_still(); ++j)
            io[j] = processed (io[j]).*output;
        if (j == count)
            return;

        const auto& r = still_recursion<output>();
        Pair a = { s1.left, s1.right };
        Pair b = { s2.left, s2.right };
        for (; j < count; ++j)
        {
            const Pair x = { io[j].left, io[j].right };
            const auto y = r.step (x, a, b);
            io[j] = { y[0], y[1] };
        }
        keep_state (a, b);
    }

    // The recursion for the cutoff at rest, worked out again only when the cutoff, the rate or
    // the output asked for changed.
    template <StereoSample Outputs::*output>
    const Recursion& still_recursion() noexcept
    {
        const auto fc = std::min (cutoff.current, highest_cutoff_ratio * rate);
        constexpr bool high = output == &Outputs::high_pass;
        if (fc != recursion_cutoff || rate != recursion_rate || high != recursion_high_pass)
        {
            recursion = recursion_for<output> (fc);
            recursion_cutoff = fc;
            recursion_rate = rate;
            recursion_high_pass = high;
        }
        return recursion;
    }

    void keep_state (Pair a, Pair b) noexcept
    {
        s1 = { a[0], a[1] };
        s2 = { b[0], b[1] };
        if (! std::isfinite (s1.left + s2.left + s1.right + s2.right)) [[unlikely]]
            reset_state();
    }

    Recursion recursion {};
    double recursion_cutoff = -1.0;
    double recursion_rate = 0.0;
    bool recursion_high_pass = false;

    friend void cut_both_ends (CutFilter&, CutFilter&, StereoSample*, int) noexcept;
};

// The Low Cut section's high-pass followed by the High Cut section's low-pass over `count`
// samples. With both cutoffs still the two recursions run in one pass, each overlapping the
// other's wait for its previous sample.
inline void cut_both_ends (CutFilter& low_cut, CutFilter& high_cut, StereoSample* io, int count) noexcept
{
    if (! low_cut.cutoff.is_still() || ! high_cut.cutoff.is_still())
    {
        low_cut.high_pass (io, count);
        high_cut.low_pass (io, count);
        return;
    }
    using Pair = CutFilter::Pair;
    const auto low = low_cut.still_recursion<&CutFilter::Outputs::high_pass>();
    const auto high = high_cut.still_recursion<&CutFilter::Outputs::low_pass>();
    Pair la = { low_cut.s1.left, low_cut.s1.right }, lb = { low_cut.s2.left, low_cut.s2.right };
    Pair ha = { high_cut.s1.left, high_cut.s1.right }, hb = { high_cut.s2.left, high_cut.s2.right };
    for (int j = 0; j < count; ++j)
    {
        const Pair x = { io[j].left, io[j].right };
        const auto y = high.step (low.step (x, la, lb), ha, hb);
        io[j] = { y[0], y[1] };
    }
    low_cut.keep_state (la, lb);
    high_cut.keep_state (ha, hb);
}
