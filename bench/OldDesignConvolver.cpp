#include "OldDesignConvolver.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <complex>

namespace
{
constexpr int head_taps = 128;
constexpr std::size_t ring_size = 1 << 21;

struct FloatArray
{
    explicit FloatArray (std::size_t n = 0) : data (n ? fftwf_alloc_real (n) : nullptr), size (n)
    {
        std::fill (data, data + n, 0.0f);
    }
    ~FloatArray() { fftwf_free (data); }
    FloatArray (FloatArray&& other) noexcept : data (other.data), size (other.size) { other.data = nullptr; }
    FloatArray& operator= (FloatArray&& other) noexcept
    {
        std::swap (data, other.data);
        std::swap (size, other.size);
        return *this;
    }
    float* data;
    std::size_t size;
};

struct Stage
{
    int block = 0;
    std::array<FloatArray, 2> kernel; // 4n-point spectra, interleaved complex
    FloatArray time;
    FloatArray spectrum;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

class OldDesign final : public BenchConvolver
{
public:
    ~OldDesign() override { destroy(); }
    std::string name() const override { return "old design"; }

    void prepare (double, int, const std::vector<float>& left, const std::vector<float>& right) override
    {
        destroy();
        const int length = (int)left.size();
        for (int c = 0; c < 2; ++c)
        {
            const auto& h = c == 0 ? left : right;
            head[(std::size_t)c].assign (head_taps, 0.0f);
            for (int t = 0; t < std::min (length, head_taps); ++t)
                head[(std::size_t)c][(std::size_t)t] = h[(std::size_t)t];
            output[(std::size_t)c] = FloatArray (ring_size);
            input[(std::size_t)c] = FloatArray (ring_size);
        }
        for (int n = 128; n <= 262144 && n < length; n *= 2)
        {
            Stage stage;
            stage.block = n;
            const auto size = (std::size_t) (4 * n);
            stage.time = FloatArray (size);
            stage.spectrum = FloatArray (size + 2);
            stage.forward =
                fftwf_plan_dft_r2c_1d ((int)size, stage.time.data, (fftwf_complex*)stage.spectrum.data, FFTW_ESTIMATE);
            stage.inverse =
                fftwf_plan_dft_c2r_1d ((int)size, (fftwf_complex*)stage.spectrum.data, stage.time.data, FFTW_ESTIMATE);
            for (int c = 0; c < 2; ++c)
            {
                const auto& h = c == 0 ? left : right;
                std::fill (stage.time.data, stage.time.data + size, 0.0f);
                for (int t = n; t < std::min (2 * n, length); ++t)
                    stage.time.data[t - n] = h[(std::size_t)t] / (float)size;
                fftwf_execute (stage.forward);
                stage.kernel[(std::size_t)c] = FloatArray (size + 2);
                std::copy (stage.spectrum.data, stage.spectrum.data + size + 2, stage.kernel[(std::size_t)c].data);
            }
            stages.push_back (std::move (stage));
        }
        position = 0;
    }

    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int count) override
    {
        const float* in[] = {in_left, in_right};
        float* out[] = {out_left, out_right};
        for (int i = 0; i < count; ++i, ++position)
        {
            const auto at = position & (ring_size - 1);
            for (int c = 0; c < 2; ++c)
            {
                auto& x = input[(std::size_t)c];
                x.data[at] = in[c][i];
                float sum = output[(std::size_t)c].data[at];
                output[(std::size_t)c].data[at] = 0.0f;
                for (int t = 0; t < head_taps; ++t)
                    sum += head[(std::size_t)c][(std::size_t)t] * x.data[(position - (std::size_t)t) & (ring_size - 1)];
                out[c][i] = sum;
            }
            for (auto& stage : stages)
                if ((position + 1) % (std::size_t)stage.block == 0)
                    run_stage (stage, position + 1);
        }
    }

    std::size_t memory_bytes() const override
    {
        std::size_t total = 4 * ring_size * sizeof (float);
        for (const auto& stage : stages)
            total +=
                (stage.time.size + stage.spectrum.size + stage.kernel[0].size + stage.kernel[1].size) * sizeof (float);
        return total;
    }

private:
    void run_stage (Stage& stage, std::size_t end)
    {
        const auto n = (std::size_t)stage.block;
        const auto size = 4 * n;
        for (int c = 0; c < 2; ++c)
        {
            std::fill (stage.time.data, stage.time.data + size, 0.0f);
            for (std::size_t i = 0; i < n; ++i)
                stage.time.data[i] = input[(std::size_t)c].data[(end - n + i) & (ring_size - 1)];
            fftwf_execute (stage.forward);
            auto* y = reinterpret_cast<std::complex<float>*> (stage.spectrum.data);
            const auto* h = reinterpret_cast<const std::complex<float>*> (stage.kernel[(std::size_t)c].data);
            for (std::size_t k = 0; k <= 2 * n; ++k)
                y[k] *= h[k];
            fftwf_execute (stage.inverse);
            // Block [end - n, end) through taps [n, 2n) reaches outputs end + k.
            auto* ring = output[(std::size_t)c].data;
            for (std::size_t k = 0; k < 2 * n; ++k)
                ring[(end + k) & (ring_size - 1)] += stage.time.data[k];
        }
    }

    void destroy()
    {
        for (auto& stage : stages)
        {
            fftwf_destroy_plan (stage.forward);
            fftwf_destroy_plan (stage.inverse);
        }
        stages.clear();
    }

    std::array<std::vector<float>, 2> head;
    std::array<FloatArray, 2> input;
    std::array<FloatArray, 2> output;
    std::vector<Stage> stages;
    std::size_t position = 0;
};
} // namespace

std::unique_ptr<BenchConvolver> make_old_design_convolver() { return std::make_unique<OldDesign>(); }
