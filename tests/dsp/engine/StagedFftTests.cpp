// The engine's real transforms in pieces against FFTW's whole one, at every size a level may
// use them: the same spectrum, and back to the same signal.

#include "FftPlans.h"
#include "HalvedRealFft.h"
#include "StagedFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST (StagedFft, PiecesGiveTheWholeTransformsResults)
{
    for (const int size : {16384, 32768, 65536, 131072, 262144})
    {
        SCOPED_TRACE (size);
        const auto& staged = StagedRealFft::for_size (size);
        const auto& whole = RealFftPlan::for_size (size);
        // At least three pieces each way, so a plan that did the work in one or two goes would not
        // pass.
        EXPECT_GT (staged.forward_pieces(), 2);
        EXPECT_GT (staged.inverse_pieces(), 2);

        // The whole transform gets its own copy, so signal stays as it was for the pieces and for
        // the comparison at the end.
        AlignedBuffer<float> signal ((std::size_t)size), copy ((std::size_t)size), back ((std::size_t)size);
        // A real transform of size samples has size / 2 + 1 complex bins, stored here as real and
        // imaginary pairs: 16384 samples give 8193 bins, or 16386 floats.
        AlignedBuffer<float> expected ((std::size_t)size + 2), scratch (staged.scratch_floats());
        AlignedBuffer<float> re ((std::size_t)size / 2 + 1), im ((std::size_t)size / 2 + 1);
        std::mt19937 random ((unsigned)size);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = copy[i] = noise (random);

        whole.transform (copy.data(), expected.data());
        for (int piece = 0; piece < staged.forward_pieces(); ++piece)
            staged.forward_piece (piece, signal.data(), re.data(), im.data(), scratch.data());
        // The pieces write real and imaginary parts to separate arrays, so bin k is re[k] and
        // im[k] against expected[2k] and expected[2k + 1]. The error is the distance between the
        // two complex values.
        double peak = 0.0, error = 0.0;
        for (std::size_t k = 0; k <= (std::size_t)size / 2; ++k)
        {
            peak = std::max (peak, std::hypot ((double)expected[2 * k], (double)expected[2 * k + 1]));
            error =
                std::max (error, std::hypot ((double)(re[k] - expected[2 * k]), (double)(im[k] - expected[2 * k + 1])));
        }
        // Relative to the largest bin, because a noise spectrum has bins near zero where an error
        // relative to the bin itself would mean little.
        EXPECT_LE (error, 2e-6 * peak);

        // The inverse is unnormalised like FFTW's: size times the signal.
        for (int piece = 0; piece < staged.inverse_pieces(); ++piece)
            staged.inverse_piece (piece, re.data(), im.data(), back.data(), scratch.data());
        // The inverse starts from the spectrum the pieces made, so this checks the round trip. The
        // limit is absolute, as the samples lie within -1 and 1.
        double worst = 0.0;
        for (std::size_t i = 0; i < signal.size(); ++i)
            worst = std::max (worst, std::abs ((double)back[i] / size - (double)signal[i]));
        EXPECT_LE (worst, 1e-5);
    }
}

TEST (StagedFft, SizesItCannotCutAreRefused)
{
    // 8192 is a power of two but below the sizes used above; 20000 and 16385 are large enough but
    // not powers of two.
    for (const int size : {0, 8192, 20000, 16385})
        EXPECT_THROW (StagedRealFft::for_size (size), std::invalid_argument) << size;
}

TEST (HalvedFft, HalvesGiveTheWholeTransformsResults)
{
    for (const int size : {8, 16, 16384})
    {
        SCOPED_TRACE (size);
        const auto& halved = HalvedRealFft::for_size (size);
        const auto& whole = RealFftPlan::for_size (size);
        const auto n = (std::size_t)size;

        AlignedBuffer<float> signal (n), copy (n), time (n), expected (n + 2), spectra (halved.spectra_floats());
        AlignedBuffer<float> re (n / 2 + 1), im (n / 2 + 1);
        std::mt19937 random ((unsigned)size);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (std::size_t i = 0; i < n; ++i)
        {
            signal[i] = copy[i] = noise (random);
            // Even samples fill the first half and odd ones the second. For n = 8, samples 0, 2,
            // 4, 6 go to slots 0 to 3 and 1, 3, 5, 7 to slots 4 to 7; sample 5 lands in 2 + 4 = 6.
            time[i / 2 + (i % 2) * n / 2] = signal[i];
        }

        whole.transform (copy.data(), expected.data());
        // Both halves have to be in spectra before combine joins them into the n / 2 + 1 bins.
        halved.forward_half (0, time.data(), spectra.data());
        halved.forward_half (1, time.data(), spectra.data());
        halved.combine (spectra.data(), re.data(), im.data());
        double peak = 0.0, error = 0.0;
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            peak = std::max (peak, std::hypot ((double)expected[2 * k], (double)expected[2 * k + 1]));
            error =
                std::max (error, std::hypot ((double)(re[k] - expected[2 * k]), (double)(im[k] - expected[2 * k + 1])));
        }
        EXPECT_LE (error, 2e-6 * peak);

        // The inverse is unnormalised like FFTW's: size times the signal, even samples first.
        halved.split (re.data(), im.data(), spectra.data());
        // The halves overwrite time, so the check below reads it through the same even and odd
        // mapping that filled it.
        halved.inverse_half (0, spectra.data(), time.data());
        halved.inverse_half (1, spectra.data(), time.data());
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            worst = std::max (worst, std::abs ((double)time[i / 2 + (i % 2) * n / 2] / size - (double)signal[i]));
        EXPECT_LE (worst, 1e-5);
    }
}
