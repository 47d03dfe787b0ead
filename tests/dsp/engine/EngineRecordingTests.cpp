// What the engine takes as a recording: WAV files of 1, 2 or 4 channels at their own rates,
// recordings that cannot play (refused, the response in force stays), and the level of a
// recording whatever rate it was made at.

#include "EngineTestSupport.h"
#include "ResponseDecoding.h"

#include <limits>
#include <numbers>

using namespace engine_test;
using response_decoding::Recording;

// Makes recordings from seeded noise, a decaying-partial model or the room files, then gives them
// to the decoder or to a FastConvolution engine and compares the outcome with a second route to
// the same result. Decoding is held against the samples that were written or JUCE's own reader,
// playback against direct convolution or another engine. In the engine tests prepare() comes first
// and sets the host rate, then load_response() takes a recording in memory or load_ir() takes WAV
// bytes, and run() plays the input through. A refused load returns false and must leave the
// derived response as it was.
TEST (EngineRecording, DecodingKeepsEveryChannelInOrderAndTheFileRate)
{
    struct Case
    {
        int channels;
        double rate;
    };
    // 8000 and 768000 Hz are the end points of the accepted range, so both limits are inclusive.
    // The refusal test further down tries 7999 and 768001 Hz.
    const Case cases[] = {{1, 44100.0}, {2, 44100.0}, {2, 96000.0}, {4, 48000.0}, {4, 8000.0}, {4, 768000.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels at " << c.rate << " Hz");
        const auto written = noise_recording (c.channels, 3001, c.rate, 5);
        const auto bytes = wav_bytes (written.channels, c.rate);
        const auto decoded = response_decoding::decode_wav (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (decoded->sample_rate, c.rate);
        // 32-bit float files hold the samples exactly.
        EXPECT_EQ (decoded->channels, written.channels);
    }
}

TEST (EngineRecording, DecodingRefusesChannelCountsTheEngineCannotPlay)
{
    // Rate, length and samples are ordinary here, which leaves the channel count as the only
    // ground for refusal.
    for (const int channels : {3, 5, 6, 8})
    {
        SCOPED_TRACE (channels);
        const auto bytes = wav_bytes (noise_recording (channels, 1000, 44100.0, 6).channels, 44100.0);
        EXPECT_FALSE (response_decoding::decode_wav (bytes.getData(), bytes.getSize()).has_value());
    }
}

TEST (EngineRecording, DecodingBelievesTheHeaderOnlyAsFarAsTheBytesGo)
{
    // The header still says 100,000 frames of 4 channels; the bytes hold about 2,500.
    const auto bytes = wav_bytes (noise_recording (4, 100000, 44100.0, 7).channels, 44100.0);
    // One frame is 4 channels of 4 bytes, 16 bytes, so the whole file needs about 1.6 MB and these
    // 40000 bytes have room for at most 2500 frames. The header takes part of that, hence an upper
    // bound of 2500 and a looser lower bound of 2000 instead of an exact count.
    const juce::MemoryBlock cut (bytes.getData(), 40000);
    const auto decoded = response_decoding::decode_wav (cut.getData(), cut.getSize());
    ASSERT_TRUE (decoded.has_value());
    ASSERT_EQ (decoded->channels.size(), 4u);
    EXPECT_LE (decoded->channels[0].size(), 40000u / 16u);
    EXPECT_GE (decoded->channels[0].size(), 2000u);
}

TEST (EngineRecording, EmbeddedRoomsDecodeAsRecorded)
{
    const auto files = juce::File (LOFTMERE_RESPONSES_DIR).findChildFiles (juce::File::findFiles, false, "*.WAV");
    // Pins the number of rooms, so adding or removing one means changing this figure. It also
    // keeps the loop from passing without having checked a file when the folder is empty.
    ASSERT_EQ (files.size(), 23);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto decoded = response_decoding::decode_wav (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (decoded.has_value());

        // The same file read by JUCE into a buffer, the way the engine used to.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        const int frames = (int)reader->lengthInSamples;
        juce::AudioBuffer<float> buffer ((int)reader->numChannels, frames);
        reader->read (&buffer, 0, frames, 0, true, true);

        EXPECT_EQ (decoded->sample_rate, 44100.0);
        ASSERT_EQ (decoded->channels.size(), 2u);
        for (int c = 0; c < 2; ++c)
        {
            // Has to stop the test on a mismatch: std::equal below takes its length from the
            // decoded channel alone and would read past the end of the buffer if that channel were
            // longer.
            ASSERT_EQ (decoded->channels[(std::size_t)c].size(), (std::size_t)frames);
            EXPECT_TRUE (std::equal (decoded->channels[(std::size_t)c].begin(),
                                     decoded->channels[(std::size_t)c].end(),
                                     buffer.getReadPointer (c)));
        }
    }
}

TEST (EngineRecording, RecordingsThatCannotPlayChangeNothing)
{
    // The recording is already at the host rate, so its 5000 frames stay 5000 after derivation.
    // The refused recordings have 1000 frames or none, so one that slipped through would show as a
    // different derived length.
    FastConvolution engine;
    engine.prepare (48000.0, 256);
    const auto good = noise_recording (2, 5000, 48000.0, 8);
    ASSERT_TRUE (engine.load_response (good));

    // Puts the bad value in the middle of the last channel, so a check that looks only at the
    // first channel or the first samples would miss it.
    const auto with_sample = [] (int channels, float value)
    {
        auto recording = noise_recording (channels, 1000, 44100.0, 9);
        recording.channels.back()[500] = value;
        return recording;
    };
    const auto at_rate = [] (double rate) { return noise_recording (4, 1000, rate, 10); };
    struct Case
    {
        const char* what;
        Recording recording;
    };
    // Each case breaks one rule and is otherwise playable. The loudest finite sample, 2.0e6, is 20
    // * log10 (2.0e6), about 126 dB above full scale, and shows that being finite is not enough.
    const Case cases[] = {
        {"no channels", Recording{{}, 44100.0}},
        {"3 channels", noise_recording (3, 1000, 44100.0, 11)},
        {"5 channels", noise_recording (5, 1000, 44100.0, 12)},
        {"8 channels", noise_recording (8, 1000, 44100.0, 13)},
        {"no frames", Recording{{{}, {}}, 44100.0}},
        {"no frames in 4 channels", Recording{{{}, {}, {}, {}}, 44100.0}},
        {"below 8 kHz", at_rate (7999.0)},
        {"above 768 kHz", at_rate (768001.0)},
        {"rate 0", at_rate (0.0)},
        {"negative rate", at_rate (-48000.0)},
        {"rate not a number", at_rate (std::numeric_limits<double>::quiet_NaN())},
        {"infinite rate", at_rate (std::numeric_limits<double>::infinity())},
        {"a sample not a number", with_sample (4, std::numeric_limits<float>::quiet_NaN())},
        {"an infinite sample", with_sample (1, -std::numeric_limits<float>::infinity())},
        {"a sample 126 dB above full scale", with_sample (2, 2.0e6f)},
    };
    // Checks three things for each attempt: the load reports failure, no derivation was counted,
    // and the length is still that of the good response. The count is read again on every call, so
    // one failure does not spill into the cases after it.
    const auto refused = [&] (const char* what, const std::function<bool()>& attempt)
    {
        SCOPED_TRACE (what);
        const int derivations = engine.derivation_count();
        EXPECT_FALSE (attempt());
        EXPECT_EQ (engine.derivation_count(), derivations);
        EXPECT_EQ (engine.derived_length(), 5000u);
    };
    for (const auto& c : cases)
        refused (c.what, [&] { return engine.load_response (c.recording); });

    // The same through WAV files.
    const auto three = wav_bytes (noise_recording (3, 1000, 44100.0, 14).channels, 44100.0);
    refused ("3-channel file", [&] { return engine.load_ir (three.getData(), three.getSize()); });
    const auto slow = wav_bytes (noise_recording (4, 1000, 4000.0, 15).channels, 4000.0);
    refused ("4-channel file at 4 kHz", [&] { return engine.load_ir (slow.getData(), slow.getSize()); });
    // A 32-bit float file can carry infinity, so samples from a file need the same check as
    // samples in memory.
    auto broken = noise_recording (4, 1000, 44100.0, 16);
    broken.channels[2][10] = std::numeric_limits<float>::infinity();
    const auto infinite = wav_bytes (broken.channels, 44100.0);
    refused ("file with an infinite sample", [&] { return engine.load_ir (infinite.getData(), infinite.getSize()); });

    // The first response still plays.
    const auto paths = expected_paths (good, 48000.0);
    const auto x_left = white_noise (8000, 17);
    const auto x_right = white_noise (8000, 18);
    engine.reset();
    const auto out = run (engine, x_left, x_right, 256);
    const auto expected = convolve_paths (paths, x_left, x_right, 0, x_left.size());
    EXPECT_LE (max_error (out.left, expected.left), 1e-5 * peak (expected.left));
    EXPECT_LE (max_error (out.right, expected.right), 1e-5 * peak (expected.right));
}

TEST (EngineRecording, RatesAtTheEdgesAndChannelsOfDifferentLengthsPlay)
{
    struct Case
    {
        double file_rate;
        std::vector<std::size_t> lengths;
        std::size_t derived; // at 48 kHz
    };
    // The derived length is the longest channel times 48000 / file_rate: 1000 * 6 = 6000 and 16000
    // / 16 = 1000. In the last case the longest channel is the fourth, so taking the length from
    // the first would give 2000 instead of 2500.
    const Case cases[] = {
        {8000.0, {1000}, 6000},
        {768000.0, {16000, 16000, 16000, 16000}, 1000},
        {48000.0, {3000, 1800}, 3000},
        {48000.0, {2000, 2000, 900, 2500}, 2500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lengths.size() << " channels at " << c.file_rate << " Hz");
        Recording recording;
        recording.sample_rate = c.file_rate;
        for (std::size_t i = 0; i < c.lengths.size(); ++i)
            recording.channels.push_back (decaying_noise (c.lengths[i], 20 + (std::uint32_t)i, 300.0));

        FastConvolution engine;
        engine.prepare (48000.0, 128);
        ASSERT_TRUE (engine.load_response (recording));
        EXPECT_EQ (engine.derived_length(), c.derived);

        // A shorter channel ends in silence.
        auto padded = recording;
        // Only this copy is padded with zeros; the engine was given the uneven channels. The two
        // must sound the same.
        for (auto& channel : padded.channels)
            channel.resize (*std::max_element (c.lengths.begin(), c.lengths.end()), 0.0f);
        const auto paths = expected_paths (padded, 48000.0);
        // Running 2000 samples past the response length lets the final taps be heard as well.
        const auto x_left = white_noise (c.derived + 2000, 21);
        const auto x_right = white_noise (c.derived + 2000, 22);
        const auto out = run (engine, x_left, x_right, 128);
        const auto expected = convolve_paths (paths, x_left, x_right, 0, x_left.size());
        const double tolerance = 1e-5 * std::max (peak (expected.left), peak (expected.right));
        EXPECT_LE (max_error (out.left, expected.left), tolerance);
        EXPECT_LE (max_error (out.right, expected.right), tolerance);
    }
}

TEST (EngineRecording, AFourChannelFilePlaysAsItsRecording)
{
    // At a 44.1 kHz host this 96 kHz recording has to be resampled, so the file's rate must arrive
    // intact for the outputs to agree.
    const auto recording = noise_recording (4, 6000, 96000.0, 30);
    const auto bytes = wav_bytes (recording.channels, recording.sample_rate);
    const auto x_left = white_noise (12000, 31);
    const auto x_right = white_noise (12000, 32);

    Output outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        FastConvolution engine;
        engine.prepare (44100.0, 512);
        ASSERT_TRUE (k == 0 ? engine.load_ir (bytes.getData(), bytes.getSize()) : engine.load_response (recording));
        outputs[k] = run (engine, x_left, x_right, 512);
    }
    // Exact equality is intended: both routes give the engine the same samples and rate, so not
    // even rounding may differ.
    EXPECT_EQ (outputs[0].left, outputs[1].left);
    EXPECT_EQ (outputs[0].right, outputs[1].right);
    // Two silent outputs would also be equal, so this makes sure something played.
    EXPECT_GT (peak (outputs[0].right), 0.0);
}

namespace
{
// One room as a continuous response to an impulse of unit area: a few decaying partials well
// inside every passband, faded in over 2 ms so its onset holds nothing near 22 kHz.
double room (double seconds)
{
    // The highest partial, 6100 Hz, lies below 11025 Hz, half the lowest file rate used (22050
    // Hz). A higher one could be lost or aliased at that rate, and the recordings would no longer
    // describe one room.
    constexpr std::array<std::array<double, 3>, 4> partials{{
        // Hz, decay time constant in seconds, amplitude
        {{180.0, 0.25, 0.6}},
        {{730.0, 0.15, 0.4}},
        {{2300.0, 0.08, 0.3}},
        {{6100.0, 0.04, 0.2}},
    }};
    double value = 0.0;
    for (const auto& [hz, decay, amplitude] : partials)
        value += amplitude * std::exp (-seconds / decay) * std::sin (2.0 * std::numbers::pi * hz * seconds);
    // Runs from 0 to 1 over the first 2 ms and then stays at 1. The raised cosine below turns it
    // into a gain: 0 at the start, 0.5 at 1 ms, 1 from 2 ms on.
    const double onset = std::min (1.0, seconds / 0.002);
    return value * 0.5 * (1.0 - std::cos (std::numbers::pi * onset));
}

// The room recorded at `rate`: what one sample's impulse at that rate brings back. The impulse
// holds 1 / rate of a unit area, so each tap is room(t) / rate; times 44100, so the 44.1 kHz
// recording holds room(t) itself.
Recording room_recorded_at (double rate)
{
    // By 1.2 s the slowest partial has decayed to exp (-4.8), under 1 %, so little is cut off at
    // the end.
    const auto frames = (std::size_t) (1.2 * rate);
    std::vector<float> taps (frames);
    // At 96 kHz there are about 2.18 times as many taps as at 44.1 kHz, each scaled by 44100 /
    // 96000 = 0.459, so their sum, and with it the loudness, stays the same.
    for (std::size_t n = 0; n < frames; ++n)
        taps[n] = (float)(room ((double)n / rate) * 44100.0 / rate);
    return Recording{{taps, taps}, rate};
}

// Level in dB relative to an RMS of 1, from sample `first` to the end. `first` must be less than
// the signal's size, or the mean divides by zero.
double rms_db (const std::vector<double>& signal, std::size_t first)
{
    double sum = 0.0;
    for (std::size_t i = first; i < signal.size(); ++i)
        sum += signal[i] * signal[i];
    return 10.0 * std::log10 (sum / (double)(signal.size() - first));
}
} // namespace

TEST (EngineRecording, TheSameRoomSoundsAsLoudFromAFileAtAnyRate)
{
    for (const double host_rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE (host_rate);
        const auto x = white_noise ((std::size_t) (1.5 * host_rate), 40);
        // Each call uses a new engine, so no earlier sound or response carries over. Both inputs
        // and both channels are alike, which is why the left output is enough. The load is checked
        // with EXPECT because ASSERT cannot be used in a lambda that returns a value.
        const auto play = [&] (double file_rate)
        {
            FastConvolution engine;
            engine.prepare (host_rate, 512);
            EXPECT_TRUE (engine.load_response (room_recorded_at (file_rate)));
            return run (engine, x, x, 512).left;
        };
        const auto reference = play (44100.0);
        // From 0.3 s on: the room's steady response to the noise.
        const auto steady = (std::size_t) (0.3 * host_rate);
        for (const double file_rate : {22050.0, 48000.0, 96000.0, 192000.0})
        {
            SCOPED_TRACE (file_rate);
            const auto out = play (file_rate);
            // Resampling alone, without allowing for the file's rate, would miss by far more than
            // this tolerance: a 96 kHz file would be off by 20 * log10 (96000 / 44100), about 6.8
            // dB.
            EXPECT_NEAR (rms_db (out, steady), rms_db (reference, steady), 0.001);
            // Not only as loud: the same room, sample for sample.
            EXPECT_LE (max_error (out, std::vector<double> (reference.begin() + (long)steady, reference.end()), steady),
                       1e-4 * peak (reference));
        }
    }
}
