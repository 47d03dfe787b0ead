/*
 * Makes FFTW plans on the first request for a size, keeps them in a map for the rest of the
 * process, and later runs them on arrays the caller supplies. for_size searches and fills the map
 * under the planner lock, so one mutex guards both FFTW's planner and the map, while the two
 * transforms take no lock and only read the plan.
 */
#include "FftPlans.h"

#include "AlignedBuffer.h"

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>

namespace
{
std::map<int, std::unique_ptr<RealFftPlan>>& plan_cache()
{
    static std::map<int, std::unique_ptr<RealFftPlan>> cache;
    return cache;
}
} // namespace

std::mutex& fftw_planner_lock()
{
    static std::mutex lock;
    return lock;
}

// Planned with FFTW_DESTROY_INPUT, so `time` may not survive the call.
void RealFftPlan::transform (float* time, float* complex_out) const noexcept
{
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forward), time, reinterpret_cast<fftwf_complex*> (complex_out));
}

void RealFftPlan::inverse_transform (float* complex_in, float* time_out) const noexcept
{
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inverse), reinterpret_cast<fftwf_complex*> (complex_in), time_out);
}

const RealFftPlan& RealFftPlan::for_size (int size)
{
    const std::lock_guard<std::mutex> lock (fftw_planner_lock());
    auto& cache = plan_cache();
    if (auto found = cache.find (size); found != cache.end())
        return *found->second;

    // Scratch for planning only, since execution names its own arrays. The spectrum needs two
    // floats more than the size: 8 reals give 5 complex bins, 10 floats.
    AlignedBuffer<float> time ((size_t)size);
    AlignedBuffer<float> spectrum ((size_t)size + 2);
    // Estimated plans: measured ones ran no faster in the engine's benchmark and cost the
    // first prepare of every process about two seconds.
    auto plan = std::make_unique<RealFftPlan>();
    plan->size = size;
    plan->forward = fftwf_plan_dft_r2c_1d (
        size, time.data(), reinterpret_cast<fftwf_complex*> (spectrum.data()), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    plan->inverse = fftwf_plan_dft_c2r_1d (
        size, reinterpret_cast<fftwf_complex*> (spectrum.data()), time.data(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    return *cache.emplace (size, std::move (plan)).first->second;
}
