/*
 * Computes each output sample on its own, summing just the k for which both h[k] and x[t - k]
 * exist; samples past the tail stay 0.
 */
#include "DirectConvolution.h"

#include <algorithm>

std::vector<double> direct_convolution (const std::vector<double>& x,
                                        const std::vector<double>& h,
                                        std::size_t first,
                                        std::size_t count)
{
    std::vector<double> y (count, 0.0);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t t = first + i;
        if (t >= x.size() + h.size())
            continue;
        const std::size_t k_end = std::min (h.size(), t + 1);
        // With 4 samples in x and 3 in h, t = 5 runs k from 2 to below 3: the single product h[2]
        // * x[3].
        const std::size_t k_begin = t >= x.size() ? t - x.size() + 1 : 0;
        double sum = 0.0;
        for (std::size_t k = k_begin; k < k_end; ++k)
            sum += h[k] * x[t - k];
        y[i] = sum;
    }
    return y;
}
