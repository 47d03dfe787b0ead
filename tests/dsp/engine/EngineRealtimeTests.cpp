// The engine while audio runs: no allocation on the audio thread through swaps and fades, and
// response changes that crossfade instead of jumping.

#include "AlignedBuffer.h"
#include "AllocationGuard.h"
#include "EngineTestSupport.h"

#include <numbers>
#include <sys/mman.h>
#include <unistd.h>

using namespace engine_test;

namespace
{
std::vector<double> sine (std::size_t length, double frequency)
{
    std::vector<double> signal (length);
    for (std::size_t i = 0; i < length; ++i)
        signal[i] = 0.5 * std::sin (2.0 * std::numbers::pi * frequency * (double)i / reference_rate);
    return signal;
}

struct Response
{
    std::vector<float> recording;
    std::vector<double> scaled;
};

Response response (std::size_t length, std::uint32_t seed)
{
    Response r{decaying_noise (length, seed, 1000.0), {}};
    r.scaled = scaled_response (r.recording);
    return r;
}
} // namespace

TEST (EngineRealtime, ProcessingNeverAllocatesThroughSwapsAndFades)
{
    FastConvolution engine;
    engine.prepare (48000.0, 256);
    load (engine, decaying_noise (100000, 1), decaying_noise (100000, 2));

    const auto x = white_noise (48000, 3);
    std::vector<StereoSample> in (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        in[i] = {x[i], -x[i]};
    std::vector<StereoSample> out (in.size());
    juce::ScopedNoDenormals no_denormals;

    const auto play = [&] (int block, double size)
    {
        ScopedAllocationGuard guard;
        for (std::size_t start = 0; start + (std::size_t)block <= in.size(); start += (std::size_t)block)
        {
            engine.stretch (100.0, size, false);
            engine.process (in.data() + start, out.data() + start, block);
        }
    };

    ScopedAllocationGuard::reset_count();
    play (64, 100.0);
    // A new response: taken up, warmed up, faded in and the old one retired, all in here.
    load (engine, decaying_noise (70000, 4), decaying_noise (70000, 5));
    play (37, 100.0);
    // A Size change goes to the derivation thread from the audio thread.
    play (128, 80.0);
    engine.wait_until_idle();
    play (1, 80.0);
    play (4096, 80.0);
    // Responses arriving while one is still warming up and while one is fading in.
    load (engine, decaying_noise (50000, 6), {});
    play (512, 80.0);
    load (engine, decaying_noise (50000, 7), {});
    play (19, 80.0);
    load (engine, decaying_noise (50000, 8), {});
    play (300, 80.0);
    // True stereo arriving during a fade, and stereo again after it.
    ASSERT_TRUE (engine.load_response (noise_recording (4, 60000, 96000.0, 9)));
    play (256, 80.0);
    play (33, 80.0);
    load (engine, decaying_noise (40000, 10), decaying_noise (40000, 11));
    play (64, 80.0);
    EXPECT_EQ (ScopedAllocationGuard::allocations_seen(), 0);
}

TEST (EngineRealtime, NewResponseCrossfadesOverTwentyMilliseconds)
{
    FastConvolution engine;
    engine.prepare (reference_rate, 512);
    const auto a = response (2000, 1);
    const auto b = response (2000, 2);
    load (engine, a.recording, a.recording);

    const std::size_t switch_at = 8192;
    const std::size_t total = switch_at + FastConvolution::warm_up_length + 4000;
    const auto x = sine (total, 441.0);

    std::vector<double> first (x.begin(), x.begin() + (long)switch_at);
    std::vector<double> second (x.begin() + (long)switch_at, x.end());
    auto out = run (engine, first, first, 128).left;
    load (engine, b.recording, b.recording);
    const auto rest = run (engine, second, second, 128).left;
    out.insert (out.end(), rest.begin(), rest.end());

    const auto with_a = direct_convolution (x, a.scaled, 0, total);
    const auto with_b = direct_convolution (x, b.scaled, 0, total);
    const double tolerance = 1e-5 * std::max (peak (with_a), peak (with_b));

    // Where the output stops being A's and becomes B's.
    std::size_t leaves_a = total;
    std::size_t reaches_b = 0;
    const double fade = engine.crossfade_length();
    for (std::size_t t = 1; t < total; ++t)
    {
        if (leaves_a == total && std::abs (out[t] - with_a[t]) > tolerance)
            leaves_a = t;
        if (std::abs (out[t] - with_b[t]) > tolerance)
            reaches_b = t + 1;

        // Every sample lies between the two outputs...
        const double low = std::min (with_a[t], with_b[t]) - tolerance;
        const double high = std::max (with_a[t], with_b[t]) + tolerance;
        ASSERT_GE (out[t], low) << t;
        ASSERT_LE (out[t], high) << t;

        // ...and no step is larger than the outputs' own steps plus the fade's share of the
        // distance between them.
        const double own_steps = std::max (std::abs (with_a[t] - with_a[t - 1]), std::abs (with_b[t] - with_b[t - 1]));
        ASSERT_LE (std::abs (out[t] - out[t - 1]), own_steps + std::abs (with_b[t] - with_a[t]) / fade + 2 * tolerance)
            << t;
    }

    EXPECT_EQ (engine.crossfade_length(), 882);
    EXPECT_GE (leaves_a, switch_at);
    EXPECT_LE (reaches_b, total - 1000);
    // The change takes about 20 ms once under way, not a single sample.
    EXPECT_GE (reaches_b - leaves_a, 800u);
    EXPECT_LE (reaches_b - leaves_a, 883u);
}

TEST (EngineRealtime, ANewSetWaitsOnlyForItsOwnLevelsAndForWhatTheSetBeforeItInItsSlotLeft)
{
    // A short response is faded in two blocks of its largest level after it arrives. When it
    // replaces a long one that was still warming up (and never heard), it waits until that
    // one's output, written ahead by the largest partition level, has been read: the output
    // never holds any of it.
    const auto a = response (2000, 41);
    const auto c = response (2000, 43);
    const auto never_heard = decaying_noise (140000, 42);
    const std::size_t a_until = 8192;
    const std::size_t long_for = 8192;
    const std::size_t short_wait = 1024 + 32;
    const std::size_t long_wait = FastConvolution::warm_up_length + 32;
    const auto x = white_noise (a_until + long_for + long_wait + 6000, 44);
    const auto with_a = direct_convolution (x, a.scaled, 0, x.size());
    const auto with_c = direct_convolution (x, c.scaled, 0, x.size());
    const double tolerance = 1e-5 * std::max (peak (with_a), peak (with_c));

    for (const bool long_one_between : {false, true})
    {
        SCOPED_TRACE (long_one_between);
        FastConvolution engine;
        engine.prepare (reference_rate, 512);
        load (engine, a.recording, a.recording);
        std::vector<double> out;
        const auto play_until = [&] (std::size_t end)
        {
            const std::vector<double> part (x.begin() + (long)out.size(), x.begin() + (long)end);
            const auto played = run (engine, part, part, 96).left;
            out.insert (out.end(), played.begin(), played.end());
        };
        play_until (a_until);
        if (long_one_between)
        {
            load (engine, never_heard, never_heard);
            play_until (a_until + long_for);
        }
        const std::size_t c_at = out.size();
        load (engine, c.recording, c.recording);
        play_until (x.size());

        std::size_t reaches_c = 0;
        for (std::size_t t = 0; t < x.size(); ++t)
        {
            ASSERT_GE (out[t], std::min (with_a[t], with_c[t]) - tolerance) << t;
            ASSERT_LE (out[t], std::max (with_a[t], with_c[t]) + tolerance) << t;
            if (std::abs (out[t] - with_c[t]) > tolerance)
                reaches_c = t + 1;
        }
        const std::size_t wait = long_one_between ? long_wait : short_wait;
        EXPECT_LE (reaches_c, c_at + wait + (std::size_t)engine.crossfade_length());
        EXPECT_GT (reaches_c, c_at + wait - 32 - 512);
    }
}

TEST (EngineRealtime, TheLongTailLevelRestsWhileNoResponseReachesItAndRestartsEmpty)
{
    // A long response is heard over noise; a short one replaces it, and the input falls silent
    // for longer than any response; then another long response arrives with new noise. The
    // long tail's level rested in between with the first noise still in its delay line: it must
    // restart from silence, so once the new response is faded in the output is exactly its
    // convolution with the input.
    const auto first = decaying_noise (200000, 51);
    const auto short_one = decaying_noise (2000, 52);
    const auto second = decaying_noise (200000, 53);
    const auto h = scaled_response (second);
    const std::size_t short_at = 140000, second_at = 215000;
    const std::size_t heard = second_at + FastConvolution::warm_up_length + 1000;
    auto x = white_noise (heard + 70000, 54);
    std::fill (x.begin() + (long)short_at, x.begin() + (long)second_at, 0.0);

    FastConvolution engine;
    engine.prepare (reference_rate, 512);
    load (engine, first, first);
    std::vector<double> out;
    const auto play_until = [&] (std::size_t end)
    {
        const std::vector<double> part (x.begin() + (long)out.size(), x.begin() + (long)end);
        const auto played = run (engine, part, part, 256).left;
        out.insert (out.end(), played.begin(), played.end());
    };
    play_until (short_at);
    load (engine, short_one, short_one);
    play_until (second_at);
    load (engine, second, second);
    play_until (x.size());

    for (const std::size_t at : {heard, heard + 30000, heard + 65000})
    {
        const auto expected = direct_convolution (x, h, at, 512);
        EXPECT_LE (max_error (out, expected, at), 1e-5 * peak (expected)) << at;
    }
}

TEST (EngineRealtime, ReservedBuffersBecomeResidentOnlyWhenMadeSoAndHoldZeros)
{
    // The long tail's state is reserved in every engine but must cost no memory until a
    // response needs it, and then be resident before the audio thread touches it.
    const auto page = (std::size_t)sysconf (_SC_PAGESIZE);
    const auto resident_pages = [&] (const AlignedBuffer<float>& buffer)
    {
        const auto pages = (buffer.bytes() + page - 1) / page;
        std::vector<unsigned char> flags (pages);
        EXPECT_EQ (mincore (const_cast<float*> (buffer.data()), pages * page, flags.data()), 0);
        std::size_t count = 0;
        for (const auto flag : flags)
            count += flag & 1u;
        return std::pair{count, pages};
    };
    for (const std::size_t floats : {std::size_t (1) << 16, (std::size_t (3) << 16) + 7})
    {
        SCOPED_TRACE (floats);
        AlignedBuffer<float> buffer;
        buffer.reserve (floats);
        ASSERT_EQ (buffer.size(), floats);
        EXPECT_EQ (resident_pages (buffer).first, 0u);
        buffer.make_resident();
        const auto [resident, pages] = resident_pages (buffer);
        EXPECT_EQ (resident, pages);
        for (std::size_t i = 0; i < floats; ++i)
            ASSERT_EQ (buffer[i], 0.0f) << i;
    }
}

TEST (EngineRealtime, ALongResponseAfterOnlyShortOnesIsHeardInFull)
{
    // An engine that has played only responses within 131,072 taps has never needed the long
    // tail's level. A longer one arriving while audio plays, from a load on this thread or a
    // Size change derived on the engine's own thread, must be heard with its whole tail once
    // faded in: the output is exactly its convolution with the input.
    struct Case
    {
        const char* name;
        std::size_t first_length;
        bool by_size;
    };
    for (const Case& c : {Case{"load", 20000, false}, Case{"size", 90000, true}})
    {
        SCOPED_TRACE (c.name);
        const auto first = decaying_noise (c.first_length, 61);
        const auto second = decaying_noise (200000, 62);
        const auto h = c.by_size ? scaled_response (first, 180.0) : scaled_response (second);
        ASSERT_GT (h.size(), 150000u);
        const std::size_t change_at = 20000;
        const std::size_t heard = change_at + FastConvolution::warm_up_length + 1000;
        auto x = white_noise (heard + 70000, 63);
        std::fill (x.begin(), x.begin() + (long)change_at, 0.0);

        FastConvolution engine;
        engine.prepare (reference_rate, 512);
        load (engine, first, first);
        std::vector<double> out;
        const auto play_until = [&] (std::size_t end)
        {
            const std::vector<double> part (x.begin() + (long)out.size(), x.begin() + (long)end);
            const auto played = run (engine, part, part, 256).left;
            out.insert (out.end(), played.begin(), played.end());
        };
        play_until (change_at);
        if (c.by_size)
        {
            // Unforced: the 50th call hands the new Size to the derivation thread.
            for (int i = 0; i < 50; ++i)
                engine.stretch (100.0, 180.0, false);
            engine.wait_until_idle();
        }
        else
        {
            load (engine, second, second);
        }
        ASSERT_GT (engine.kernel_length(), 150000u);
        play_until (x.size());

        for (const std::size_t at : {heard, heard + 30000, heard + 65000})
        {
            const auto expected = direct_convolution (x, h, at, 512);
            EXPECT_LE (max_error (out, expected, at), 1e-5 * peak (expected)) << at;
        }
    }
}

TEST (EngineRealtime, ResponsesArrivingDuringAChangeEndOnTheNewest)
{
    const auto a = response (1500, 3);
    const auto b = response (1500, 4);
    const auto c = response (1500, 5);
    const std::size_t step = FastConvolution::warm_up_length / 2;
    const auto x = sine (12 * step, 300.0);
    const auto with_a = direct_convolution (x, a.scaled, 0, x.size());
    const auto with_b = direct_convolution (x, b.scaled, 0, x.size());
    const auto with_c = direct_convolution (x, c.scaled, 0, x.size());

    // C arrives while B is still warming up, or while B is fading in.
    for (const std::size_t c_at : {step, 2 * step + 400})
    {
        SCOPED_TRACE (c_at);
        FastConvolution engine;
        engine.prepare (reference_rate, 512);
        load (engine, a.recording, a.recording);

        std::vector<double> out;
        std::size_t done = 0;
        const auto play_until = [&] (std::size_t end)
        {
            const std::vector<double> part (x.begin() + (long)done, x.begin() + (long)end);
            const auto played = run (engine, part, part, 200).left;
            out.insert (out.end(), played.begin(), played.end());
            done = end;
        };
        play_until (step / 2);
        load (engine, b.recording, b.recording);
        play_until (c_at);
        load (engine, c.recording, c.recording);
        play_until (x.size());

        // Each step is at most the largest step of the three plain outputs plus a fade's share
        // of the largest distance between two of them.
        const double tolerance = 1e-5 * peak (with_c);
        for (std::size_t t = 1; t < out.size(); ++t)
        {
            double own_steps = 0.0;
            double spread = 0.0;
            for (const auto* y : {&with_a, &with_b, &with_c})
            {
                own_steps = std::max (own_steps, std::abs ((*y)[t] - (*y)[t - 1]));
                for (const auto* z : {&with_a, &with_b, &with_c})
                    spread = std::max (spread, std::abs ((*y)[t] - (*z)[t]));
            }
            ASSERT_LE (std::abs (out[t] - out[t - 1]), own_steps + spread / (0.02 * reference_rate) + 2 * tolerance)
                << t;
        }
        const std::vector<double> tail_expected (with_c.end() - 2000, with_c.end());
        EXPECT_LE (max_error (out, tail_expected, out.size() - 2000), 1e-5 * peak (with_c));
    }
}

TEST (EngineRealtime, InputThatIsNotANumberOrHugeGoesInAsSilenceOrBounded)
{
    // What the delay lines hold stays for the whole length of the room: one bad sample must not
    // leave it there.
    const auto recording = decaying_noise (20000, 21);
    auto signal = white_noise (40000, 22);
    auto hostile = signal, expected = signal;
    hostile[100] = std::numeric_limits<double>::quiet_NaN();
    expected[100] = 0.0;
    hostile[9000] = std::numeric_limits<double>::infinity();
    expected[9000] = 0.0;
    hostile[15000] = 1.0e300;
    expected[15000] = 1.0e8;

    Output results[2];
    for (int k = 0; k < 2; ++k)
    {
        FastConvolution engine;
        engine.prepare (reference_rate, 512);
        load (engine, recording, recording);
        const auto& input = k == 0 ? hostile : expected;
        results[k] = run (engine, input, input, 128);
    }
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (results[0].left[i])) << i;
        ASSERT_EQ (results[0].left[i], results[1].left[i]) << i;
    }
}

TEST (EngineRealtime, StereoAndTrueStereoResponsesCrossfadeIntoEachOther)
{
    FastConvolution engine;
    engine.prepare (reference_rate, 512);
    const auto stereo = noise_recording (2, 1500, reference_rate, 30);
    const auto true_stereo = noise_recording (4, 1500, reference_rate, 31);
    ASSERT_TRUE (engine.load_response (stereo));

    // Stereo, then true stereo from the first change on, then stereo again from the second.
    const std::size_t segment = 8192 + FastConvolution::warm_up_length;
    const std::size_t changes[] = {segment, 2 * segment};
    const std::size_t total = 3 * segment;
    const auto x_left = sine (total, 441.0);
    const auto x_right = sine (total, 263.0);

    Output out;
    std::vector<StereoSample> in (total);
    for (std::size_t i = 0; i < total; ++i)
        in[i] = {x_left[i], x_right[i]};
    std::vector<StereoSample> played (total);
    ScopedAllocationGuard::reset_count();
    std::size_t done = 0;
    for (const std::size_t end : {changes[0], changes[1], total})
    {
        {
            juce::ScopedNoDenormals no_denormals;
            ScopedAllocationGuard guard;
            for (; done < end; done += std::min<std::size_t> (160, end - done))
                engine.process (in.data() + done, played.data() + done, (int)std::min<std::size_t> (160, end - done));
        }
        if (end != total)
        {
            ASSERT_TRUE (engine.load_response (end == changes[0] ? true_stereo : stereo));
        }
    }
    EXPECT_EQ (ScopedAllocationGuard::allocations_seen(), 0);
    for (const auto& s : played)
    {
        out.left.push_back (s.left);
        out.right.push_back (s.right);
    }

    const auto with_stereo = convolve_paths (expected_paths (stereo, reference_rate), x_left, x_right, 0, total);
    const auto with_true_stereo =
        convolve_paths (expected_paths (true_stereo, reference_rate), x_left, x_right, 0, total);
    const double fade = engine.crossfade_length();

    for (int change = 0; change < 2; ++change)
    {
        const auto& from = change == 0 ? with_stereo : with_true_stereo;
        const auto& to = change == 0 ? with_true_stereo : with_stereo;
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE (testing::Message() << (change == 0 ? "to true stereo, " : "back to stereo, ")
                                             << (channel == 0 ? "left" : "right"));
            const auto& y = channel == 0 ? out.left : out.right;
            const auto& a = channel == 0 ? from.left : from.right;
            const auto& b = channel == 0 ? to.left : to.right;
            const double tolerance = 1e-5 * std::max (peak (a), peak (b));

            // From after the previous change has ended to after this one has.
            const std::size_t first = changes[(std::size_t)change] - 4000;
            const std::size_t end = changes[(std::size_t)change] + segment - 2000;
            std::size_t leaves_a = end;
            std::size_t reaches_b = first;
            for (std::size_t t = first; t < end; ++t)
            {
                if (leaves_a == end && std::abs (y[t] - a[t]) > tolerance)
                    leaves_a = t;
                if (std::abs (y[t] - b[t]) > tolerance)
                    reaches_b = t + 1;
                ASSERT_GE (y[t], std::min (a[t], b[t]) - tolerance) << t;
                ASSERT_LE (y[t], std::max (a[t], b[t]) + tolerance) << t;
                const double own_steps = std::max (std::abs (a[t] - a[t - 1]), std::abs (b[t] - b[t - 1]));
                ASSERT_LE (std::abs (y[t] - y[t - 1]), own_steps + std::abs (b[t] - a[t]) / fade + 2 * tolerance) << t;
            }
            EXPECT_GE (leaves_a, changes[(std::size_t)change]);
            EXPECT_GE (reaches_b - leaves_a, 800u);
            EXPECT_LE (reaches_b - leaves_a, 883u);
        }
    }
}
