#pragma once

#include "Smoother.h"
#include "StereoSample.h"

#include <algorithm>
#include <cmath>

// Two-pole state-variable filter (topology-preserving, trapezoidal) with Butterworth damping.
// Gives the high-pass and the low-pass of the same section; the cutoff glides through its
// smoother. Audio thread only.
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

    void reset_state() noexcept
    {
        s1 = {};
        s2 = {};
    }

private:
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
};
