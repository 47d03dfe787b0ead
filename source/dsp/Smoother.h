#pragma once

#include <cmath>

// One-pole smoother: each advance moves `current` by `coefficient` times the distance to
// `target`. The coefficient is per sample and does not depend on the sample rate.
// Audio thread only; `target` is written once per block.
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
        current = (target - current) * coefficient + current;
        if (! std::isfinite (current)) [[unlikely]]
            current = std::isfinite (target) ? target : T (0);
        return current;
    }
};
