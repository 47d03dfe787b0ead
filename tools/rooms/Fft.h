#pragma once

#include <complex>
#include <vector>

// A plain radix-2 complex FFT in double precision: deterministic to the bit, so regenerating
// the responses gives the same files.
namespace loftmere::rooms
{
class Fft
{
public:
    explicit Fft (int order); // size 2^order

    int size() const { return n; }
    void forward (std::vector<std::complex<double>>& data) const;
    void inverse (std::vector<std::complex<double>>& data) const; // scaled by 1/size

private:
    void transform (std::vector<std::complex<double>>& data, bool invert) const;

    int n;
    std::vector<std::complex<double>> twiddles;
    std::vector<int> reversed;
};
} // namespace loftmere::rooms
