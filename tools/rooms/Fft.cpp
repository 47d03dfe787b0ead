/*
 * Transforms 2^order complex points in place, decimating in time. The constructor tabulates roots
 * of unity and bit-reversed indices once; forward and inverse share transform, which reads those
 * tables, and inverse then divides by n so that it undoes forward.
 */
#include "Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace loftmere::rooms
{
Fft::Fft (int order) : n (1 << order), twiddles ((std::size_t)n / 2), reversed ((std::size_t)n)
{
    for (int k = 0; k < n / 2; ++k)
        twiddles[(std::size_t)k] = std::polar (1.0, -2.0 * std::numbers::pi * k / n);
    for (int i = 0; i < n; ++i)
    {
        // Mirrors the low `order` bits of i: with order 3, i = 1 (001) gives 4 (100).
        int r = 0;
        for (int bit = 0; bit < order; ++bit)
            r |= ((i >> bit) & 1) << (order - 1 - bit);
        reversed[(std::size_t)i] = r;
    }
}

void Fft::forward (std::vector<std::complex<double>>& data) const { transform (data, false); }

void Fft::inverse (std::vector<std::complex<double>>& data) const
{
    transform (data, true);
    for (auto& value : data)
        value /= (double)n;
}

void Fft::transform (std::vector<std::complex<double>>& data, bool invert) const
{
    // Shorter data is padded with zeros, longer data cut to n.
    data.resize ((std::size_t)n);
    // Swapping only when i is the smaller index keeps the second visit from undoing the first.
    for (int i = 0; i < n; ++i)
        if (i < reversed[(std::size_t)i])
            std::swap (data[(std::size_t)i], data[(std::size_t)reversed[(std::size_t)i]]);

    for (int length = 2; length <= n; length *= 2)
    {
        const int half = length / 2;
        // Strides through the full-size table: n = 8 and length = 4 read every second root.
        const int step = n / length;
        for (int start = 0; start < n; start += length)
            for (int k = 0; k < half; ++k)
            {
                auto w = twiddles[(std::size_t) (k * step)];
                if (invert)
                    w = std::conj (w);
                auto& a = data[(std::size_t) (start + k)];
                auto& b = data[(std::size_t) (start + k + half)];
                const auto t = w * b;
                b = a - t;
                a += t;
            }
    }
}
} // namespace loftmere::rooms
