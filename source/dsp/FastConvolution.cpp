#include "FastConvolution.h"

// Stand-in until the partitioned engine lands: silent output, Size bookkeeping only.

FastConvolution::FastConvolution() = default;
FastConvolution::~FastConvolution() = default;

void FastConvolution::prepare (double new_sample_rate, int)
{
    sample_rate = new_sample_rate;
    stretch (100.0, size, true);
}

bool FastConvolution::load_ir (const void*, size_t)
{
    return false;
}

void FastConvolution::stretch (double, double new_size, bool force)
{
    ++stretch_calls;
    if (force || (new_size != size && stretch_calls == 50))
        size = new_size;
    if (stretch_calls >= 50)
        stretch_calls = 0;
}

StereoSample FastConvolution::processed (StereoSample) noexcept
{
    return {};
}

void FastConvolution::process (const StereoSample*, StereoSample* output, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        output[i] = {};
}

void FastConvolution::reset() noexcept {}

std::vector<float> FastConvolution::resample (const std::vector<float>& input, double, double)
{
    return input;
}
