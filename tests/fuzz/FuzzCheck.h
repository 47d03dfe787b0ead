#pragma once

#include <cstdlib>

// A property every input must keep: a broken one ends the run as a crash, so libFuzzer keeps
// the input that broke it.
inline void check (bool condition)
{
    if (! condition)
        std::abort();
}
