// The room's level against the dry signal: calibrated for every room, the same at every rate.

#include "Microphones.h"
#include "WetLevel.h"

#include <gtest/gtest.h>

TEST (WetLevel, EveryRoomSitsAFewDecibelsBelowTheDrySignalAndNeverClips)
{
    for (int microphone = 0; microphone < Microphones::count; ++microphone)
    {
        SCOPED_TRACE (testing::Message() << "microphone " << microphone);
        // 3 s: the longest room has built up well within the first half.
        const auto measured = wet_level::measure (microphone, 44100.0, 3.0);
        EXPECT_GE (measured.level_db, -9.0);
        EXPECT_LE (measured.level_db, -3.0);
        // The input peaks at -1 dBFS.
        EXPECT_LT (measured.peak, 1.0f);
    }
}

TEST (WetLevel, IsTheSameAtEveryHostRate)
{
    const auto reference = wet_level::measure (Microphones::default_index, 44100.0, 3.0).level_db;
    for (const double rate : {22050.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        EXPECT_NEAR (wet_level::measure (Microphones::default_index, rate, 3.0).level_db, reference, 0.5);
    }
}
