// Users' own response files: every format and layout reads back as written, a file that cannot
// be played is refused with a message naming the problem while the room plays on, the loudness
// matches the built-in rooms at any file rate, and a session's copy plays the same response
// after the file is gone.

#include "PluginProcessor.h"
#include "WetLevel.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using response_decoding::Recording;

// A decaying noise room with `channels` channels at `rate`, no trailing silence.
Recording decaying_room (int channels, double rate, double seconds = 0.3, std::uint32_t seed = 1)
{
    // A fixed seed makes the room repeatable, so two calls with the same arguments give the same
    // samples. The channels draw from one generator in turn and so differ from each other, which
    // lets a swapped or duplicated channel show up in a comparison.
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.25f);
    Recording recording;
    recording.sample_rate = rate;
    // The cast drops the fraction: 0.0002 s at 48000 Hz is 9.6 and becomes 9 frames. With 0
    // seconds the channels still exist but are empty, which the "no frames" case below relies on.
    const auto frames = (std::size_t) (seconds * rate);
    for (int c = 0; c < channels; ++c)
    {
        std::vector<float> channel (frames);
        // The noise shrinks to about e^-4, or 0.018 of its first level, by the last frame. The
        // 0.05 added afterwards does not decay, so the end of the room stays clearly above silence
        // and trimming quiet samples would not shorten it.
        for (std::size_t i = 0; i < frames; ++i)
            channel[i] = noise (random) * (float) std::exp (-4.0 * (double) i / (double) frames) + 0.05f;
        recording.channels.push_back (std::move (channel));
    }
    return recording;
}

// A scratch directory that lives as long as one test. The tests declare it before their
// processors, so it is destroyed after them and takes the files written into it along.
class Folder
{
public:
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    // Only builds a path; nothing is created. That is why "missing.wav" can be named here and
    // still be absent from the disk.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    // createTempFile picks an unused name without creating anything, and the constructor body then
    // makes a directory of it. A unique name keeps test runs at the same time out of each other's
    // files.
    juce::File folder = juce::File::createTempFile ("loftmere-own-responses");
};

// Saves a recording through one of JUCE's writers and returns false if the format refuses the
// layout, rate or bit depth. The recording needs at least one channel, and the others must be as
// long as the first, since the frame count is read from channel 0.
bool write_with (juce::AudioFormat& format, const juce::File& file, const Recording& recording, int bits)
{
    // JUCE's file stream opens an existing file at its end, so without this a second recording
    // would be appended to the first. It also means that a failed write cannot leave an earlier
    // room in place to be read by mistake.
    file.deleteFile();
    const auto channels = (int) recording.channels.size();
    const auto frames = (int) recording.channels[0].size();
    // The writer takes over the stream, and its destruction on return completes the header and
    // closes the file. A caller can therefore read the file as soon as this function is back.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        file.createOutputStream().release(), recording.sample_rate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    // These pointers borrow the recording's own sample memory, so the recording must stay
    // unchanged until the write below is done.
    std::vector<const float*> data;
    for (const auto& channel : recording.channels)
        data.push_back (channel.data());
    return writer->writeFromFloatArrays (data.data(), channels, frames);
}

// WAV bytes written by hand, for what JUCE's writer does not make: 64-bit float, the extensible
// header, and headers that claim more than the file holds.
juce::MemoryBlock wav_bytes (const Recording& recording, int bits, bool floating, bool extensible,
                             std::uint32_t claimed_data_bytes = 0)
{
    const auto channels = (std::uint16_t) recording.channels.size();
    // The frame count comes from the first channel, and a recording without channels yields 0
    // instead of an out-of-range access.
    const auto frames = recording.channels.empty() ? 0 : recording.channels[0].size();
    const auto bytes_per_sample = (std::uint16_t) (bits / 8);
    juce::MemoryOutputStream data;
    // WAV data is interleaved, so the outer loop runs over frames and the inner one over channels:
    // left 0, right 0, left 1, right 1.
    for (std::size_t i = 0; i < frames; ++i)
        for (const auto& channel : recording.channels)
        {
            const double x = channel[i];
            // Floating samples are written unscaled. Integers are scaled and limited just below
            // full scale first: at 16 bits 0.25 becomes 8192, and 1.0 becomes 32767, because 32768
            // would wrap to a negative number. Integer depths other than 32 fall into the 16-bit
            // branch, so callers must pass 16 or 32 there.
            if (floating && bits == 64)
                data.writeDouble (x);
            else if (floating)
                data.writeFloat ((float) x);
            else if (bits == 32)
                data.writeInt ((int) std::lround (juce::jlimit (-1.0, 1.0 - 1.0 / 2147483648.0, x) * 2147483648.0));
            else
                data.writeShort ((short) std::lround (juce::jlimit (-1.0, 32767.0 / 32768.0, x) * 32768.0));
        }
    juce::MemoryOutputStream out;
    // The extensible header has 24 more bytes than the plain one: a 2-byte extension size and the
    // 22 bytes it announces.
    const std::uint32_t fmt_size = extensible ? 40 : 16;
    // A claim of 0 means the true size. Another value changes the size field of the data chunk
    // alone; the samples and the RIFF size stay as they are.
    const auto data_size = claimed_data_bytes != 0 ? claimed_data_bytes : (std::uint32_t) data.getDataSize();
    out.write ("RIFF", 4);
    // The RIFF size counts what follows it: 4 for "WAVE", 8 for the fmt chunk's header, its body,
    // 8 for the data chunk's header and the samples. A plain header with 400 bytes of samples
    // gives 4 + 8 + 16 + 8 + 400 = 436.
    out.writeInt ((int) (4 + 8 + fmt_size + 8 + data.getDataSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt ((int) fmt_size);
    // The extensible tag does not say whether the samples are integers or floats; a reader then
    // has to find the 1 or 3 in the first byte of the GUID below.
    out.writeShort ((short) (extensible ? 0xFFFE : floating ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt ((int) recording.sample_rate);
    // Bytes per second: 48000 Hz with two 16-bit channels gives 192000. The next field is the size
    // of one frame, here 4 bytes.
    out.writeInt ((int) (recording.sample_rate * channels * bytes_per_sample));
    out.writeShort ((short) (channels * bytes_per_sample));
    out.writeShort ((short) bits);
    if (extensible)
    {
        // The 22 bytes are the 2 of valid bits, 4 of speaker mask and 16 of GUID that follow.
        // Valid bits equal the container size, so no sample has padding.
        out.writeShort (22);
        out.writeShort ((short) bits);
        out.writeInt (0); // no speaker positions
        // KSDATAFORMAT_SUBTYPE_PCM or _IEEE_FLOAT
        const std::uint8_t guid[16] = {(std::uint8_t) (floating ? 3 : 1), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        out.write (guid, 16);
    }
    out.write ("data", 4);
    out.writeInt ((int) data_size);
    out.write (data.getData(), data.getDataSize());
    return out.getMemoryBlock();
}

// Replaces whatever the file held before, so one name can be reused from round to round. Handing
// the file back lets a case build its bytes, write them and return the file in one expression.
juce::File write_bytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// Walks the shape of `a`, so `b` must have at least as many channels and frames. The caller
// asserts both counts before it calls this.
double largest_difference (const Recording& a, const Recording& b)
{
    double largest = 0.0;
    for (std::size_t c = 0; c < a.channels.size(); ++c)
        for (std::size_t i = 0; i < a.channels[c].size(); ++i)
            largest = std::max (largest, (double) std::abs (a.channels[c][i] - b.channels[c][i]));
    return largest;
}
} // namespace

// Writes 12 formats, each with three layouts at four rates, and reads them back through
// user_response::read_file. Sample rate, channel count, length, samples and name must survive.
TEST (OwnResponse, EveryFormatAndLayoutReadsBackAsWritten)
{
    Folder folder;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File&, const Recording&)> write;
        // Tolerances follow the step of the format. A 16-bit step is 1/32768 and the limit of
        // 1/16384 allows two of them; 8-bit likewise gets two steps of 1/128. Float files get 0.0,
        // because their samples are stored bit for bit.
        double tolerance; // largest |difference| from the written samples
    };
    // The format is captured by reference, so the format objects above must outlive the table. The
    // result of the write is not looked at here; a write that failed shows when the file is read
    // back.
    const auto with = [] (juce::AudioFormat& format, int bits)
    { return [&format, bits] (const juce::File& f, const Recording& r) { write_with (format, f, r, bits); return f; }; };
    const auto by_hand = [] (int bits, bool floating, bool extensible)
    { return [=] (const juce::File& f, const Recording& r) { return write_bytes (f, wav_bytes (r, bits, floating, extensible)); }; };
    const Case cases[] = {
        {"WAV 8-bit", with (wav, 8), 1.0 / 64},
        {"WAV 16-bit", with (wav, 16), 1.0 / 16384},
        {"WAV 24-bit", with (wav, 24), 1.0e-6},
        {"WAV 32-bit PCM", by_hand (32, false, false), 1.0e-7},
        {"WAV 32-bit float", by_hand (32, true, false), 0.0},
        {"WAV 64-bit float", by_hand (64, true, false), 1.0e-7},
        {"WAV extensible 16-bit", by_hand (16, false, true), 1.0 / 16384},
        {"WAV extensible float", by_hand (32, true, true), 0.0},
        {"AIFF 16-bit", with (aiff, 16), 1.0 / 16384},
        {"AIFF 24-bit", with (aiff, 24), 1.0e-6},
        {"FLAC 16-bit", with (flac, 16), 1.0 / 16384},
        {"FLAC 24-bit", with (flac, 24), 1.0e-6},
    };
    // Runs parallel to `cases` by position, eight WAV, two AIFF and two FLAC. A case that is added
    // or moved needs its extension at the same place here.
    const char* extensions[] = {".wav", ".wav", ".wav", ".wav", ".wav", ".wav", ".wav", ".wav", ".aiff", ".aiff", ".flac", ".flac"};
    int k = 0;
    for (const auto& c : cases)
    {
        // Advanced once per case, outside the loops over channels and rates, so the 12 files of a
        // case share one extension.
        const auto extension = extensions[k++];
        for (const int channels : {1, 2, 4})
            for (const double rate : {8000.0, 44100.0, 96000.0, 384000.0})
            {
                SCOPED_TRACE (testing::Message() << c.what << ", " << channels << " channels at " << rate << " Hz");
                // 0.05 s keeps the many files small: 400 frames at 8000 Hz and 19200 at 384000 Hz.
                const auto recording = decaying_room (channels, rate, 0.05);
                const auto file = c.write (folder.file (juce::String ("room") + extension), recording);
                const auto result = user_response::read_file (file);
                ASSERT_NE (result.response, nullptr) << result.error;
                const auto& read = result.response->recording;
                EXPECT_EQ (read.sample_rate, rate);
                // Asserted rather than expected, because the sample comparison below would index
                // past the end if a channel or frames were missing.
                ASSERT_EQ (read.channels.size(), (std::size_t) channels);
                ASSERT_EQ (read.channels[0].size(), recording.channels[0].size());
                EXPECT_LE (largest_difference (read, recording), c.tolerance);
                // The name is the bare file name with its extension and without the folder.
                EXPECT_EQ (result.response->name, file.getFileName());
            }
    }

    // Ogg Vorbis is lossy: the same room, within its coding noise.
    const auto recording = decaying_room (2, 48000.0, 0.5);
    const auto file = folder.file ("room.ogg");
    ASSERT_TRUE (write_with (ogg, file, recording, 16));
    const auto result = user_response::read_file (file);
    ASSERT_NE (result.response, nullptr) << result.error;
    EXPECT_EQ (result.response->recording.channels.size(), 2u);
    // Just the channel count and the length are compared here. The length may be off by 64 of the
    // 24000 frames.
    EXPECT_NEAR ((double) result.response->frames(), (double) recording.channels[0].size(), 64.0);
}

// The size field in a data chunk is a claim, and the reader has to go by the bytes that follow it.
// Each round writes the same samples under a different false claim.
TEST (OwnResponse, HeadersThatClaimMoreThanTheFileHoldsReadWhatIsThere)
{
    Folder folder;
    const auto recording = decaying_room (2, 48000.0, 0.1);
    // Frames times 2 channels times 2 bytes: 4800 * 4 = 19200. The last claim is four times that,
    // as if three quarters of the file had been lost.
    const auto bytes = (std::uint32_t) (recording.channels[0].size() * 2 * 2);
    // Written through a pipe (the size left unknown), and cut short after writing.
    for (const std::uint32_t claimed : {0xFFFFFFFFu, 0x7FFFF000u, bytes * 4})
    {
        SCOPED_TRACE (claimed);
        const auto file = write_bytes (folder.file ("streamed.wav"), wav_bytes (recording, 16, false, false, claimed));
        const auto result = user_response::read_file (file);
        ASSERT_NE (result.response, nullptr) << result.error;
        // The expected length is the 4800 frames present, not the 19200 that the last header
        // promises.
        EXPECT_EQ (result.response->frames(), recording.channels[0].size());
    }
}

// First the reader alone, with one file per reason, then one of those files through the processor.
// The second part uses "three.wav", which the table leaves in the folder, so removing that case
// would change what the processor is refused for.
TEST (OwnResponse, FilesThatCannotBePlayedAreRefusedWithTheirReason)
{
    Folder folder;
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const auto silent = [] { auto r = decaying_room (2, 48000.0, 0.1); for (auto& c : r.channels) std::fill (c.begin(), c.end(), 0.0f); return r; }();
    // One bad sample at frame 100 of 4800 is enough to refuse the file. The case below writes it
    // as 32-bit float, since integer samples cannot hold a NaN.
    const auto with_nan = [] { auto r = decaying_room (1, 48000.0, 0.1); r.channels[0][100] = std::numeric_limits<float>::quiet_NaN(); return r; }();
    struct Case
    {
        const char* what;
        std::function<juce::File()> make;
        const char* reason;
    };
    // Each file has one thing wrong, and the lambdas create it when the loop reaches it. "no
    // frames" has a valid header and an empty data chunk; "too short" has 9 frames. "huge" holds 4
    // * 4200000 = 16.8 million equal samples, which FLAC packs into a small file, so the limit
    // must act on the decoded length and not on the size on disk. "a folder" exists under a .wav
    // name but is a directory.
    const Case cases[] = {
        {"text", [&] { auto f = folder.file ("notes.wav"); f.replaceWithText ("not audio at all"); return f; }, "not an audio file"},
        {"no frames", [&] { return write_bytes (folder.file ("empty.wav"), wav_bytes (decaying_room (2, 48000.0, 0.0), 16, false, false)); }, "holds no audio"},
        {"silent", [&] { return write_bytes (folder.file ("silent.wav"), wav_bytes (silent, 32, true, false)); }, "is silent"},
        {"too short", [&] { auto r = decaying_room (2, 48000.0, 0.0002); return write_bytes (folder.file ("short.wav"), wav_bytes (r, 16, false, false)); }, "too short"},
        {"3 channels", [&] { auto f = folder.file ("three.wav"); write_with (wav, f, decaying_room (3, 48000.0, 0.05), 16); return f; }, "3 channels"},
        {"6 channels", [&] { auto f = folder.file ("six.wav"); write_with (wav, f, decaying_room (6, 48000.0, 0.05), 16); return f; }, "6 channels"},
        {"4 kHz", [&] { return write_bytes (folder.file ("slow.wav"), wav_bytes (decaying_room (1, 4000.0, 0.1), 16, false, false)); }, "sample rate"},
        {"not numbers", [&] { return write_bytes (folder.file ("nan.wav"), wav_bytes (with_nan, 32, true, false)); }, "not numbers"},
        {"huge once decoded", [&] { auto f = folder.file ("huge.flac"); Recording r; r.sample_rate = 48000.0; r.channels.assign (4, std::vector<float> (4200000, 0.25f)); write_with (flac, f, r, 16); return f; }, "too long"},
        {"a folder", [&] { auto f = folder.file ("folder.wav"); f.createDirectory(); return f; }, "not a file"},
        {"missing", [&] { return folder.file ("missing.wav"); }, "not a file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = c.make();
        const auto result = user_response::read_file (file);
        EXPECT_EQ (result.response, nullptr);
        EXPECT_TRUE (result.error.contains (c.reason)) << result.error;
        // The message must name the file as well as the reason, so a user with several files knows
        // which one was meant.
        EXPECT_TRUE (result.error.contains (file.getFileName())) << result.error;
    }

    // Through the processor: the room plays on and the window hears why.
    AudioPluginAudioProcessor processor;
    // Room 12 is not the default, so finding it still loaded afterwards shows that the refusal
    // left the choice alone instead of falling back.
    processor.select_microphone_now (12);
    processor.load_response_file (folder.file ("three.wav"));
    // The outcome of the load is not looked at until this wait is over; before it the checks below
    // could see the state from before the file was examined.
    processor.wait_for_response();
    EXPECT_EQ (processor.loaded_microphone(), 12);
    EXPECT_FALSE (processor.plays_own_response());
    EXPECT_EQ (processor.own_response(), nullptr);
    EXPECT_TRUE (processor.own_response_error().contains ("3 channels"));
}

// Two claims in turn: a file is brought to the mean level of the built-in rooms, and the same room
// at another rate comes out equally loud.
TEST (OwnResponse, PlaysAsLoudAsTheBuiltInRoomsWhateverItsRate)
{
    Folder folder;
    juce::WavAudioFormat wav;
    // The loudest built-in room, as a file: brought to the rooms' average.
    int bytes = 0;
    const auto* data = BinaryData::getNamedResource ("Booth__R2_2_WAV", bytes);
    const auto booth = response_decoding::decode_wav (data, (std::size_t) bytes);
    ASSERT_TRUE (booth.has_value());

    // The mean is taken over decibel values, with each room adding its share. Two rooms at -20 and
    // -24 dB would add -10 and -12 and give -22.
    double rooms_average = 0.0;
    for (int m = 0; m < Microphones::count; ++m)
        rooms_average += wet_level::measure (m, 48000.0, 3.0).level_db / Microphones::count;

    const auto at_44k = folder.file ("booth-44k.wav");
    ASSERT_TRUE (write_with (wav, at_44k, *booth, 24));
    const auto level = wet_level::measure_file (at_44k, 48000.0, 3.0).level_db;
    EXPECT_NEAR (level, rooms_average, 0.75);

    // The same room recorded at 96 kHz.
    Recording at_96k;
    at_96k.sample_rate = 96000.0;
    // The last two arguments stand in the ratio 96000 / 44100, about 2.177, so a channel gets that
    // many times more samples. Together with the 96 kHz label the room keeps its duration and
    // differs in rate alone.
    for (const auto& channel : booth->channels)
        at_96k.channels.push_back (response_decoding::resample (channel, 100.0, 100.0 * 96000.0 / 44100.0));
    const auto file_96k = folder.file ("booth-96k.wav");
    ASSERT_TRUE (write_with (wav, file_96k, at_96k, 24));
    // Compared with the 44.1 kHz file and not with the average, so this limit of 0.5 dB measures
    // the effect of the rate by itself.
    EXPECT_NEAR (wet_level::measure_file (file_96k, 48000.0, 3.0).level_db, level, 0.5);
}

namespace
{
// Plays a single unit sample through the processor at 48 kHz and returns the left output. Two
// processors with the same response and settings must return equal vectors, which the session test
// uses as its proof.
std::vector<float> impulse_response (AudioPluginAudioProcessor& processor, int length)
{
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 512)
    {
        // The block is a view into `audio`, so the processor writes its output straight into the
        // long buffer. 24000 samples make 46 full blocks and a last one of 448, which the minimum
        // keeps inside the buffer.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
        processor.processBlock (block, midi);
    }
    return {audio.getReadPointer (0), audio.getReadPointer (0) + length};
}
} // namespace

// Follows a response through three processors: loaded from a file, reopened from a session, and
// reopened again after a built-in room was chosen. What the first one played is the reference for
// the other two.
TEST (OwnResponse, ASessionKeepsItsResponseAfterTheFileIsGone)
{
    Folder folder;
    juce::WavAudioFormat wav;
    const auto file = folder.file ("hall.wav");
    ASSERT_TRUE (write_with (wav, file, decaying_room (4, 96000.0, 0.2, 7), 24));

    AudioPluginAudioProcessor first;
    // With Mix at its top the output carries the response as strongly as it can, so a difference
    // in the stored samples is not hidden under the dry signal.
    first.parameters.getParameter ("Mix")->setValueNotifyingHost (1.0f);
    first.load_response_file (file);
    first.wait_for_response();
    ASSERT_TRUE (first.plays_own_response()) << first.own_response_error();
    const auto heard = impulse_response (first, 24000);
    juce::MemoryBlock session;
    first.getStateInformation (session);
    // Deleted before the session is reopened, so the samples can come from the session alone.
    ASSERT_TRUE (file.deleteFile());

    AudioPluginAudioProcessor reopened;
    reopened.setStateInformation (session.getData(), (int) session.getSize());
    // Checked without a wait: once the state is set, the response must already be in force.
    ASSERT_TRUE (reopened.plays_own_response());
    ASSERT_NE (reopened.own_response(), nullptr);
    // The path is still remembered although nothing exists there any more.
    EXPECT_EQ (reopened.own_response()->path, file.getFullPathName());
    EXPECT_EQ (reopened.own_response()->recording.channels.size(), 4u);
    // Exact equality, so the session must keep the samples without loss and bring back Mix too.
    EXPECT_EQ (impulse_response (reopened, 24000), heard);

    // A room chosen afterwards plays; the response stays, selectable, in the next session.
    reopened.select_microphone_now (3);
    juce::MemoryBlock with_room;
    reopened.getStateInformation (with_room);
    AudioPluginAudioProcessor third;
    third.setStateInformation (with_room.getData(), (int) with_room.getSize());
    EXPECT_FALSE (third.plays_own_response());
    EXPECT_EQ (third.loaded_microphone(), 3);
    ASSERT_NE (third.own_response(), nullptr);
    // Choosing the kept response again needs no file, just this call and the wait for it to load.
    third.play_own_response();
    third.wait_for_response();
    EXPECT_EQ (impulse_response (third, 24000), heard);
}

// A session holds the built-in room next to the response, and that room is the fallback when the
// response cannot be rebuilt. One attribute is spoiled at a time.
TEST (OwnResponse, ADamagedCopyInASessionPlaysTheRoomAndSaysSo)
{
    Folder folder;
    juce::WavAudioFormat wav;
    const auto file = folder.file ("hall.wav");
    ASSERT_TRUE (write_with (wav, file, decaying_room (2, 48000.0, 0.2), 24));
    AudioPluginAudioProcessor first;
    // Chosen before the file is loaded, so the session carries 14 as the room to fall back on; the
    // default would not show whether it was read.
    first.select_microphone_now (14);
    first.load_response_file (file);
    first.wait_for_response();
    juce::MemoryBlock session;
    first.getStateInformation (session);
    auto xml = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize());
    ASSERT_NE (xml, nullptr);
    auto* element = xml->getChildByName ("RESPONSE");
    ASSERT_NE (element, nullptr);

    // The recording has 9600 frames in two channels. "AAAA" is far too short for that, and the
    // changed counts no longer agree with the data; the rest are values that are not usable as
    // base64, as a rate or as a length.
    const std::pair<const char*, const char*> damage[] = {
        {"data", "AAAA"}, {"data", "!!not base64!!"}, {"frames", "99999999"}, {"channels", "3"}, {"rate", "nan"}, {"frames", "-5"}};
    for (const auto& [attribute, value] : damage)
    {
        SCOPED_TRACE (testing::Message() << attribute << "=" << value);
        // A fresh copy for each round keeps the damage of earlier rounds out of this one.
        juce::XmlElement damaged (*xml);
        damaged.getChildByName ("RESPONSE")->setAttribute (attribute, value);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (damaged, block);
        AudioPluginAudioProcessor reopened;
        reopened.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FALSE (reopened.plays_own_response());
        EXPECT_EQ (reopened.loaded_microphone(), 14);
        EXPECT_TRUE (reopened.own_response_error().contains ("damaged")) << reopened.own_response_error();
    }
}

// No response was loaded here, so the state has no samples to carry. The limit of 1024 bytes would
// be passed at once if the audio of a built-in room were stored with it.
TEST (OwnResponse, ASessionWithABuiltInRoomStaysSmall)
{
    AudioPluginAudioProcessor processor;
    processor.select_microphone_now (9);
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    EXPECT_LT (session.getSize(), 1024u);
}

// One preset is saved while the file's response plays and one while a built-in room does. A second
// processor then loads them in that order.
TEST (OwnResponse, APresetKeepsItsResponseAndOneWithoutLeavesTheLoadedOne)
{
    Folder folder;
    // The directory is a static setting shared by the whole process. It is pointed into the
    // scratch folder so that the test leaves the user's own presets alone, and set back at the
    // end.
    Utilities::PresetManager::setPresetDirectory (folder.file ("presets"));
    juce::WavAudioFormat wav;
    const auto file = folder.file ("plate.wav");
    ASSERT_TRUE (write_with (wav, file, decaying_room (2, 44100.0, 0.15, 3), 24));

    AudioPluginAudioProcessor first;
    first.load_response_file (file);
    first.wait_for_response();
    ASSERT_TRUE (first.save_preset ("Plate"));
    first.select_microphone_now (20);
    ASSERT_TRUE (first.save_preset ("Small Room"));
    // With the file gone, the first preset can give back its response only from the copy inside
    // it.
    ASSERT_TRUE (file.deleteFile());

    AudioPluginAudioProcessor second;
    ASSERT_TRUE (second.load_preset ("Plate"));
    EXPECT_TRUE (second.plays_own_response());
    ASSERT_NE (second.own_response(), nullptr);
    EXPECT_EQ (second.own_response()->name, "plate.wav");
    // The live parameter state holds parameters only.
    EXPECT_FALSE (second.parameters.state.getChildWithName (user_response::state_type).isValid());

    // The second preset switches playback to room 20 but does not drop the response that the first
    // one brought in, so the user can still go back to it.
    ASSERT_TRUE (second.load_preset ("Small Room"));
    EXPECT_FALSE (second.plays_own_response());
    EXPECT_EQ (second.loaded_microphone(), 20);
    EXPECT_NE (second.own_response(), nullptr);
    Utilities::PresetManager::setPresetDirectory ({});
}
