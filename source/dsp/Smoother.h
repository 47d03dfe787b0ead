#pragma once

#include <cmath>
#include <limits>

// One-pole smoother: each advance moves `current` by `coefficient` times the distance to
// `target`. The coefficient is per sample and does not depend on the sample rate.
// Audio thread only; `target` is written once per block.
//
// In floating point the glide ends on a value that the next advance no longer changes (the
// target or a value a rounding step beside it); from then on every advance gives that value
// again. `is_still` says so, and block-wise users then take `current` as a constant for the
// whole block, which gives exactly what advancing sample by sample would.
//
// A value that is not a number would stay in `current` for good; it is replaced by the target
// (or 0 when the target is not a number either) as soon as it appears.
template <typename T>
struct Smoother
{
    T current = 0;
    T target = 0;
    T coefficient = T (0.2);

    T advanced() noexcept
    {
        const auto previous = current;
        current = (target - current) * coefficient + current;
        if (! std::isfinite (current)) [[unlikely]]
            current = std::isfinite (target) ? target : T (0);
        if (current == previous)
        {
            still_value = current;
            still_target = target;
        }
        return current;
    }

    // True when no advance will change `current` until the target (or `current` itself) is
    // written again.
    bool is_still() const noexcept { return current == still_value && target == still_target; }

    // Writes the next `count` values to `out`; stops advancing once still.
    void advance_into (T* out, int count) noexcept
    {
        int j = 0;
        for (; j < count && ! is_still(); ++j)
            out[j] = advanced();
        for (; j < count; ++j)
            out[j] = current;
    }

private:
    T still_value = std::numeric_limits<T>::quiet_NaN();
    T still_target = std::numeric_limits<T>::quiet_NaN();
};
