#pragma once

// One-pole smoother: each advance moves `current` by `coefficient` times the distance to
// `target`. The coefficient is per sample and does not depend on the sample rate.
// Audio thread only; `target` is written once per block.
template <typename T>
struct Smoother
{
    T current = 0;
    T target = 0;
    T coefficient = T (0.2);

    T advanced() noexcept
    {
        current = (target - current) * coefficient + current;
        return current;
    }
};
