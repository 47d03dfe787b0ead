// Fuzzes the response loader: whatever bytes arrive as a room response, the engine either
// takes them or keeps the response it had, and its output stays finite.

#include "FastConvolution.h"
#include "FuzzCheck.h"

#include <cmath>

namespace
{
FastConvolution& engine()
{
    static FastConvolution* instance = []
    {
        auto* e = new FastConvolution();
        e->prepare (48000.0, 64);
        return e;
    }();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& convolution = engine();
    convolution.load_ir (data, size);

    StereoSample in[64] {}, out[64] {};
    in[0] = { 1.0, -1.0 };
    convolution.process (in, out, 64);
    for (const auto& sample : out)
        check (std::isfinite (sample.left) && std::isfinite (sample.right));
    return 0;
}
