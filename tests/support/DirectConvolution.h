#pragma once

#include <cstddef>
#include <vector>

// The reference every convolution test compares against: y[t] = sum_k h[k] x[t - k] in double,
// straight from the definition, for t in [first, first + count).
std::vector<double> direct_convolution (const std::vector<double>& x,
                                        const std::vector<double>& h,
                                        std::size_t first,
                                        std::size_t count);
