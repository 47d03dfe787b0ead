/*
 * Checks FFT as a sample queue that push fills and pull drains in order, with pull reporting
 * failure once nothing is left, and FFTSpecs::window as a table multiplied onto samples.
 */
#include "AnalysisFeed.h"

#include <gtest/gtest.h>

TEST (AnalysisFeed, NewRecordIsEmptyAt44100)
{
    FFT record;
    float sample = 0.0f;
    EXPECT_EQ (record.num_queued(), 0);
    EXPECT_FALSE (record.pull (sample));
    EXPECT_FLOAT_EQ (record.get_sample_rate(), 44100.0f);
}

TEST (AnalysisFeed, WithoutReaderKeepsTheFirst8191Samples)
{
    FFT record;
    // With nothing pulled, the queue fills at 8191 and drops the newest samples: 8191 to 9999 are
    // lost, 0 to 8190 stay readable in order.
    for (int i = 0; i < 10000; ++i)
        record.push ((float) i);

    EXPECT_EQ (record.num_queued(), 8191);
    float sample = -1.0f;
    for (int i = 0; i < 8191; ++i)
    {
        ASSERT_TRUE (record.pull (sample));
        ASSERT_EQ (sample, (float) i);
    }
    EXPECT_FALSE (record.pull (sample));
}

TEST (AnalysisFeed, ReaderFollowsTheWriterAcrossTheWrap)
{
    FFT record;
    float sample = 0.0f;
    // Three capacities' worth of pushes make the storage wrap while at most one sample is queued.
    for (int i = 0; i < 3 * FFT::capacity; ++i)
    {
        record.push ((float) i);
        ASSERT_TRUE (record.pull (sample));
        ASSERT_EQ (sample, (float) i);
    }
}

TEST (AnalysisFeed, WindowIsNormalisedBlackmanHarris)
{
    std::vector<float> ones (FFT::capacity, 1.0f);
    FFTSpecs::window.multiplyWithWindowingTable (ones.data(), ones.size());
    double sum = 0.0;
    for (auto w : ones)
        sum += w;
    // Normalised: the window's mean is 1, its ends near 0 and its middle the largest.
    EXPECT_NEAR (sum / (double) ones.size(), 1.0, 1e-3);
    EXPECT_LT (ones.front(), 1e-3f);
    EXPECT_GT (ones[FFT::capacity / 2], 2.0f);
}
