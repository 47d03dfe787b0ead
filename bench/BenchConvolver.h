#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One stereo (or true-stereo) convolver under test in the benchmark: loaded once with a
// response, then fed host blocks of float samples. Implementations wrap the LOFTMERE engine and
// the references.
class BenchConvolver
{
public:
    virtual ~BenchConvolver() = default;
    virtual std::string name() const = 0;
    // Not timed: sets up for the rate and host block size and loads the response.
    virtual void prepare (double rate, int block, const std::vector<float>& left, const std::vector<float>& right) = 0;
    // Not timed: the same for true stereo, with four responses in the order left to left, left
    // to right, right to left, right to right. False for convolvers that cannot.
    virtual bool prepare_true_stereo (double, int, const std::vector<std::vector<float>>&) { return false; }
    virtual void
    process (const float* in_left, const float* in_right, float* out_left, float* out_right, int count) = 0;
    // Bytes held by one instance, or 0 when not known.
    virtual std::size_t memory_bytes() const { return 0; }
};
