// Engines sharing derived kernel sets: one set per recording, rate and Size, built once, freed
// off the audio thread, and heard exactly as a set of the engine's own.

#include "EngineTestSupport.h"
#include "KernelCache.h"
#include "RecordingPool.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace engine_test;

namespace
{
std::vector<StereoSample> stereo_noise (std::size_t length, std::uint32_t seed)
{
    const auto x = white_noise (2 * length, seed);
    std::vector<StereoSample> in (length);
    for (std::size_t i = 0; i < length; ++i)
        in[i] = {x[2 * i], x[2 * i + 1]};
    return in;
}

// A small set, distinguishable by its length.
std::unique_ptr<KernelSet> small_set (std::size_t length)
{
    const std::vector<float> h (length, 0.25f);
    return KernelSet::build (h, h, 1.0);
}
} // namespace

TEST (EngineSharing, EnginesWithTheSameRecordingRateAndSizeShareOneSet)
{
    KernelCache cache;
    const auto recording = noise_recording (2, 30000, 44100.0, 11);
    const auto prepared = [&] (double rate, double size, const response_decoding::Recording& r)
    {
        auto engine = std::make_unique<FastConvolution> (cache);
        engine->prepare (rate, 256, size);
        EXPECT_TRUE (engine->load_response (r));
        return engine;
    };

    const auto first = prepared (48000.0, 50.0, recording);
    const auto second = prepared (48000.0, 50.0, recording);
    const auto set = first->newest_kernels();
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set, second->newest_kernels());
    EXPECT_GE (set.use_count(), 3); // both engines and this test

    // Anything that changes the kernels gives a set of its own.
    auto other_samples = recording;
    other_samples.channels[1][100] += 0.001f;
    auto other_rate = recording;
    other_samples.sample_rate = 44100.0;
    other_rate.sample_rate = 48000.0;
    auto mono = recording;
    mono.channels.pop_back();
    const std::vector<std::unique_ptr<FastConvolution>> others = [&]
    {
        std::vector<std::unique_ptr<FastConvolution>> list;
        list.push_back (prepared (96000.0, 50.0, recording));     // host rate
        list.push_back (prepared (48000.0, 50.5, recording));     // Size
        list.push_back (prepared (48000.0, 50.0, other_samples)); // one sample
        list.push_back (prepared (48000.0, 50.0, other_rate));    // the recording's rate
        list.push_back (prepared (48000.0, 50.0, mono));          // channel layout
        return list;
    }();
    std::set<const KernelSet*> distinct{set.get()};
    for (const auto& engine : others)
        distinct.insert (engine->newest_kernels().get());
    EXPECT_EQ (distinct.size(), 1 + others.size());
}

TEST (EngineSharing, EnginesLoadingTheSameRecordingKeepOneCopy)
{
    auto recording = noise_recording (4, 5000, 96000.0, 3);
    const auto a = RecordingPool::shared().intern (recording);
    const auto b = RecordingPool::shared().intern (recording);
    EXPECT_EQ (a, b);
    recording.channels[3][4999] = -recording.channels[3][4999] + 0.5f;
    EXPECT_NE (RecordingPool::shared().intern (recording), a);
}

TEST (EngineSharing, ConcurrentRequestsForOneKeyBuildItOnce)
{
    KernelCache cache;
    const KernelCache::Key key{
        RecordingPool::shared().intern (noise_recording (1, 100, 44100.0, 5)), 48000.0, 100.0, 70.0};
    std::atomic<int> calls{0};
    const auto slow_build = [&]
    {
        ++calls;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        return small_set (1000);
    };

    std::vector<KernelCache::Shared> got (8);
    std::vector<std::thread> threads;
    for (auto& result : got)
        threads.emplace_back ([&] { result = cache.find_or_build (key, slow_build); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (calls.load(), 1);
    for (const auto& result : got)
        EXPECT_EQ (result, got.front());

    // A failed build reaches everyone waiting for it and leaves nothing behind.
    const KernelCache::Key other{key.recording, 96000.0, 100.0, 70.0};
    std::atomic<int> failures{0};
    threads.clear();
    for (int i = 0; i < 4; ++i)
        threads.emplace_back (
            [&]
            {
                try
                {
                    cache.find_or_build (other,
                                         []() -> std::unique_ptr<KernelSet>
                                         {
                                             std::this_thread::sleep_for (std::chrono::milliseconds (30));
                                             throw std::bad_alloc();
                                         });
                }
                catch (const std::bad_alloc&)
                {
                    ++failures;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_GE (failures.load(), 1);
    EXPECT_EQ (cache.find_or_build (other, [] { return small_set (500); })->length(), 500);
}

TEST (EngineSharing, ASetIsFreedWithItsLastHolderAndNeverOnTheAudioThread)
{
    std::mutex seen_lock;
    std::vector<std::thread::id> freed_on;
    // Keeps no sets of its own beyond what the engines hold.
    KernelCache cache (0,
                       [&] (const KernelSet&)
                       {
                           const std::lock_guard<std::mutex> guard (seen_lock);
                           freed_on.push_back (std::this_thread::get_id());
                       });

    FastConvolution engine (cache);
    engine.prepare (48000.0, 128);
    const std::vector<response_decoding::Recording> recordings{noise_recording (2, 20000, 44100.0, 21),
                                                               noise_recording (4, 8000, 48000.0, 22),
                                                               noise_recording (1, 3000, 32000.0, 23)};
    ASSERT_TRUE (engine.load_response (recordings[0]));
    {
        // A second engine shares the first set for a while, then goes.
        FastConvolution sharer (cache);
        sharer.prepare (48000.0, 128);
        ASSERT_TRUE (sharer.load_response (recordings[0]));
        EXPECT_EQ (sharer.newest_kernels(), engine.newest_kernels());
    }

    // The audio thread takes each new set up, fades it in and retires the old one, and changes
    // the Size (derived on the engine's own thread), while this thread loads new recordings.
    std::atomic<bool> loading{true};
    std::atomic<std::thread::id> audio_thread{};
    std::thread audio (
        [&]
        {
            audio_thread = std::this_thread::get_id();
            juce::ScopedNoDenormals no_denormals;
            const auto in = stereo_noise (128, 9);
            std::vector<StereoSample> out (in.size());
            for (int b = 0; loading.load() || b < 2000; ++b)
            {
                engine.stretch (100.0, 60.0 + 10.0 * ((b / 300) % 3), false);
                engine.process (in.data(), out.data(), (int)in.size());
            }
        });
    for (int round = 0; round < 9; ++round)
    {
        EXPECT_TRUE (engine.load_response (recordings[(std::size_t) (round + 1) % recordings.size()]));
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
    }
    loading = false;
    audio.join();

    // Nine recordings replaced, each heard at up to three Sizes: every set but the newest has
    // been freed by now, or is on its way back.
    engine.wait_until_idle();
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    const std::lock_guard<std::mutex> guard (seen_lock);
    EXPECT_GE (freed_on.size(), 8u);
    for (const auto& id : freed_on)
        EXPECT_NE (id, audio_thread.load());
}

TEST (EngineSharing, ASharedSetSoundsBitForBitLikeAnEnginesOwn)
{
    KernelCache own_cache;
    const auto recording = noise_recording (4, 40000, 44100.0, 31);
    FastConvolution alone (own_cache);
    FastConvolution first;
    FastConvolution sharing;
    for (auto* engine : {&alone, &first, &sharing})
    {
        engine->prepare (48000.0, 512, 80.0);
        ASSERT_TRUE (engine->load_response (recording));
    }
    ASSERT_EQ (first.newest_kernels(), sharing.newest_kernels());
    ASSERT_NE (alone.newest_kernels(), sharing.newest_kernels());

    const auto in = stereo_noise (60000, 32);
    std::vector<StereoSample> expected (in.size());
    std::vector<StereoSample> got (in.size());
    std::vector<StereoSample> scratch (in.size());
    juce::ScopedNoDenormals no_denormals;
    // The first engine runs interleaved with the sharing one, over the same set.
    for (std::size_t start = 0; start < in.size(); start += 333)
    {
        const int count = (int)std::min<std::size_t> (333, in.size() - start);
        alone.process (in.data() + start, expected.data() + start, count);
        first.process (in.data() + start, scratch.data() + start, count);
        sharing.process (in.data() + start, got.data() + start, count);
    }
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (got[i].left, expected[i].left) << i;
        ASSERT_EQ (got[i].right, expected[i].right) << i;
    }
}

TEST (EngineSharing, RecentSetsStayForTheNextInstanceUntilTheLastEngineGoes)
{
    KernelCache cache;
    const auto first = noise_recording (2, 6000, 44100.0, 61);
    const auto second = noise_recording (2, 6000, 44100.0, 62);
    {
        FastConvolution engine (cache);
        engine.prepare (48000.0, 256);
        ASSERT_TRUE (engine.load_response (first));
        ASSERT_TRUE (engine.load_response (second));
        const int builds = cache.builds();
        // The engine holds only the second set; the first is kept for whoever asks next.
        FastConvolution next (cache);
        next.prepare (48000.0, 256);
        ASSERT_TRUE (next.load_response (first));
        EXPECT_EQ (cache.builds(), builds);
        EXPECT_GE (cache.alive(), 2u);
    }
    EXPECT_EQ (cache.alive(), 0u);
}
