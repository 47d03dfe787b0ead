// What loftmere-render reads and writes, tested in this process: audio files read only as far
// as they hold audio, the check for samples that are not numbers, and files replaced whole or
// not at all.

#include "AudioFileBytes.h"
#include "AudioInput.h"
#include "OutputFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>

namespace
{
// Feeds intact, damaged and unreadable files from memory through read_input_audio and checks the
// audio, the warning or the error that comes back, using JUCE's decoding of the intact file as the
// measure. Other tests look for non-finite samples with find_non_finite_sample and replace real
// files through ReplacementFile in a temporary folder. This helper gives the reader a stream with
// its own copy of the bytes and, unless told otherwise, a limit of 1 << 24 = 16777216 frames.
std::optional<InputAudio>
read_bytes (const juce::MemoryBlock& bytes, juce::String& error, juce::int64 most_frames = 1 << 24)
{
    return read_input_audio (std::make_unique<juce::MemoryInputStream> (bytes, true), most_frames, error);
}

// JUCE's own reading of an intact file: the reference for what a damaged copy holds.
juce::AudioBuffer<float> decoded (juce::AudioFormat& format, const juce::MemoryBlock& bytes)
{
    // The format takes over the stream, and the last `true` has it deleted if no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
    // Two channels whatever the file holds: with both channel flags set, JUCE copies a mono file's
    // channel into the second, and the mono cases compare against that.
    juce::AudioBuffer<float> audio (2, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

juce::MemoryBlock joined (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
{
    auto bytes = first;
    bytes.append (second.getData(), second.getSize());
    return bytes;
}

// Gives each test its own empty folder, removed with its contents afterwards, so that the tests
// can count what is left in it.
class Folder : public testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    // createTempFile picks an unused name and creates nothing. Members are initialised in
    // declaration order, so `folder` must stay above `created`, whose initialiser makes the
    // directory.
    juce::File folder = juce::File::createTempFile ("loftmere-render-files");
    bool created = folder.createDirectory().wasOk();
};
} // namespace

TEST (FiniteSamples, FindsTheFirstSampleThatIsNotANumber)
{
    struct Case
    {
        int channel, index;
        float value;
        bool found;
    };
    // The places include the very first sample and the very last (channel 1, index 63 of 64), so a
    // scan that stops short at either end fails. The largest float and the smallest denormal are
    // extreme but finite and must not be reported.
    const Case cases[]{
        {1, 7, std::numeric_limits<float>::quiet_NaN(), true},
        {0, 0, std::numeric_limits<float>::infinity(), true},
        {1, 63, -std::numeric_limits<float>::infinity(), true},
        {0, 5, std::numeric_limits<float>::max(), false},
        {1, 9, -std::numeric_limits<float>::denorm_min(), false},
    };
    for (const auto& c : cases)
    {
        // One odd value in an otherwise silent buffer, so the place reported can only be that one.
        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        audio.setSample (c.channel, c.index, c.value);
        const auto place = find_non_finite_sample (audio);
        ASSERT_EQ (place.has_value(), c.found) << c.value;
        if (place)
        {
            EXPECT_EQ (place->channel, c.channel);
            EXPECT_EQ (place->index, c.index);
        }
    }
}

TEST (AudioInputReading, ReadsTheAudioTheFileHolds)
{
    const int frames = 4800;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto stereo = sine (2, frames, 48000.0);
    const auto wav16 = encode (wav, stereo, 48000.0, 16);
    const auto data = chunk_at (wav16, "data");
    // Rewrites just the two size fields, the RIFF's at byte 4 and the data chunk's behind its
    // four-letter id. The audio bytes stay as they are, so the intact file remains the reference.
    const auto wav_sized = [&] (juce::uint32 riff_size, juce::uint32 data_size)
    {
        auto bytes = wav16;
        put_le32 (bytes, 4, riff_size);
        put_le32 (bytes, data + 4, data_size);
        return bytes;
    };
    // A chunk after the audio, counted in the RIFF: not audio.
    auto with_list = joined (wav16, juce::MemoryBlock ("LIST\x04\0\0\0INFO", 12));
    // The RIFF size leaves out its own 8 header bytes. The chunk added above is 12 bytes long: the
    // id, a size of 4 and the text INFO.
    put_le32 (with_list, 4, (juce::uint32)with_list.getSize() - 8);

    // RF64 of a byte a frame, its ds64 chunk (where JUCE's writer keeps a JUNK chunk for it)
    // giving more bytes of data than there are in 2^63.
    const auto mono8 = encode (wav, sine (1, frames, 48000.0), 48000.0, 8);
    auto rf64 = mono8;
    // The offsets written below are fixed and hold only if the JUNK chunk directly follows the
    // 12-byte file header.
    ASSERT_EQ (chunk_at (rf64, "JUNK"), 12);
    std::memcpy (rf64.begin(), "RF64", 4);
    put_le32 (rf64, 4, 0xFFFFFFFF);
    std::memcpy (rf64.begin() + 12, "ds64", 4);
    // Bytes 20 to 27 hold the 64-bit RIFF size and 28 to 35 the 64-bit data size, low half first.
    // Both become 2^64 - 16, which would be -16 if read as a signed number. The 32-bit sizes are
    // set to 0xFFFFFFFF, which in RF64 refers the reader to these.
    for (const auto [offset, value] :
         {std::pair{20, 0xFFFFFFF0u}, {24, 0xFFFFFFFFu}, {28, 0xFFFFFFF0u}, {32, 0xFFFFFFFFu}})
        put_le32 (rf64, offset, value);
    put_le32 (rf64, chunk_at (rf64, "data") + 4, 0xFFFFFFFF);

    const auto aiff24 = encode (aiff, stereo, 48000.0, 24);
    // The AIFF sound chunk has 16 bytes in front of its samples: id, size, offset and block size.
    // A 24-bit stereo frame then takes 6 bytes.
    const auto sound = chunk_at (aiff24, "SSND");
    const auto flac16 = encode (flac, sine (2, 48000, 48000.0), 48000.0, 16);
    auto flac_streamed = flac16;
    // Clears the 36 bits that flac_declared_length reads: the low half of the first byte and the
    // four bytes after it. The high half belongs to another field and is kept. A length of 0 means
    // unknown in FLAC.
    for (int i = 0; i < 5; ++i)
        static_cast<juce::uint8*> (flac_streamed.getData())[8 + 13 + i] &= i == 0 ? 0xF0 : 0x00;
    // An ID3v2 tag of 20 bytes in front of the stream.
    juce::MemoryBlock id3 ("ID3\x04\0\0\0\0\0\x14", 10);
    // The tag header's last byte, 0x14, is this 20; it does not count the header's own 10 bytes,
    // so the stream starts 30 bytes in.
    id3.append (juce::String::repeatedString (" ", 20).toRawUTF8(), 20);

    // An empty `damaged` means that `intact` itself is read. `warned` says whether the warning
    // must contain "ends after": cut files and the RF64 with its impossible size must raise it,
    // while sizes left open by a pipe or never filled in must not.
    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        juce::MemoryBlock intact;
        juce::MemoryBlock damaged;
        int fewest_frames, most_frames;
        bool warned;
    };
    // The cuts land inside a frame. In the WAV, 8 header bytes, 1234 frames of 4 bytes and 1 byte
    // more leave 1234 whole frames; in the AIFF, 16 header bytes, 999 frames of 6 and 5 bytes more
    // leave 999. How much a third of the FLAC file holds depends on its compression, so any count
    // from 1 to 47999 will do.
    const Case cases[]{
        {"wav", wav, wav16, wav16, frames, frames, false},
        {"wav, mono", wav, encode (wav, sine (1, frames, 48000.0), 48000.0, 24), {}, frames, frames, false},
        {"wav, sox pipe", wav, wav16, wav_sized (0x7FFFF024, 0x7FFFF000), frames, frames, false},
        {"wav, ffmpeg pipe", wav, wav16, wav_sized (0xFFFFFFFF, 0xFFFFFFFF), frames, frames, false},
        {"wav, sizes unset", wav, wav16, wav_sized (0, 0), frames, frames, false},
        {"wav, header before the audio", wav, wav16, wav_sized ((juce::uint32)data, 0), frames, frames, false},
        {"wav, cut", wav, wav16, cut (wav16, data + 8 + 1234 * 4 + 1), 1234, 1234, true},
        {"wav, a chunk after the audio", wav, wav16, with_list, frames, frames, false},
        {"rf64, 2^64 bytes of data promised", wav, mono8, rf64, frames, frames, true},
        {"wav, 32-bit float", wav, encode (wav, stereo, 48000.0, 32), {}, frames, frames, false},
        {"aiff, 24-bit", aiff, aiff24, aiff24, frames, frames, false},
        {"aiff, cut", aiff, aiff24, cut (aiff24, sound + 16 + 999 * 6 + 5), 999, 999, true},
        {"flac", flac, flac16, flac16, 48000, 48000, false},
        {"flac, no length", flac, flac16, flac_streamed, 48000, 48000, false},
        {"flac, cut", flac, flac16, cut (flac16, (int)flac16.getSize() / 3), 1, 47999, true},
        {"flac, behind an ID3 tag", flac, flac16, joined (id3, flac16), 48000, 48000, false},
    };

    for (const auto& c : cases)
    {
        const auto& damaged = c.damaged.isEmpty() ? c.intact : c.damaged;
        juce::String error;
        const auto input = read_bytes (damaged, error);
        // Stops the test here on failure, because the lines below dereference `input`.
        ASSERT_TRUE (input.has_value()) << c.name << ": " << error;
        EXPECT_EQ (input->sample_rate, 48000.0) << c.name;
        EXPECT_EQ (input->warning.contains ("ends after"), c.warned) << c.name << ": " << input->warning;
        const auto length = input->audio.getNumSamples();
        // The bounds come before the comparison: no case allows more frames than its intact file
        // has, so the loop stays inside `reference`.
        ASSERT_GE (length, c.fewest_frames) << c.name;
        ASSERT_LE (length, c.most_frames) << c.name;

        // Sample for sample the intact file's audio, as far as it goes.
        const auto reference = decoded (c.format, c.intact);
        // Mono files must arrive as two channels as well. The samples are then compared for exact
        // equality, so a conversion that rounds differently from JUCE's fails.
        ASSERT_EQ (input->audio.getNumChannels(), 2) << c.name;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (input->audio.getSample (channel, i), reference.getSample (channel, i))
                    << c.name << ", channel " << channel << ", sample " << i;
    }
}

TEST (AudioInputReading, RefusesWhatItCannotRead)
{
    juce::WavAudioFormat wav;
    const auto wav16 = encode (wav, sine (2, 480, 48000.0), 48000.0, 16);
    const auto format = chunk_at (wav16, "fmt ");
    const auto data = chunk_at (wav16, "data");
    // Applies one change to a fresh copy of the valid file, so each case has a single defect and
    // the changes do not add up.
    const auto changed = [&] (auto change)
    {
        auto bytes = wav16;
        change (bytes);
        return bytes;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* message;
    };
    // Counted from the start of the format chunk, the channel count is at byte 10, the sample rate
    // at 12 and the bits per sample at 22. In the empty data chunk case the RIFF size still counts
    // the bytes that follow, so a data size of 0 is taken at its word; where the RIFF size is 0 or
    // ends at the header, as in the test above, the same 0 means not filled in and the audio is
    // read.
    const Case cases[]{
        {"text", juce::MemoryBlock ("this is not audio at all", 24), "not a WAV, AIFF or FLAC file"},
        {"1 Hz", changed ([&] (auto& b) { put_le32 (b, format + 12, 1); }), "its sample rate, 1 Hz, is outside"},
        {"65535 channels", changed ([&] (auto& b) { put_le16 (b, format + 10, 65535); }), "it has 65535 channels"},
        {"no channels", changed ([&] (auto& b) { put_le16 (b, format + 10, 0); }), "it has 0 channels"},
        {"12-bit samples", changed ([&] (auto& b) { put_le16 (b, format + 22, 12); }), "it holds 12-bit samples"},
        {"64-bit samples", changed ([&] (auto& b) { put_le16 (b, format + 22, 64); }), "it holds 64-bit samples"},
        // A chunk before the audio claiming 4 GB: nothing is allocated for it, and the audio
        // behind it is out of reach.
        {"a 4 GB chunk",
         changed ([&] (auto& b) { std::memcpy (b.begin() + 12, "bext\xF0\xFF\xFF\xFF", 8); }),
         "no data chunk"},
        {"only a header", cut (wav16, data + 8), "it holds no audio"},
        {"an empty data chunk, then more", changed ([&] (auto& b) { put_le32 (b, data + 4, 0); }), "it holds no audio"},
        {"no format chunk",
         changed ([&] (auto& b) { std::memcpy (b.begin() + format, "junk", 4); }),
         "no readable format chunk"},
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (read_bytes (c.bytes, error).has_value()) << c.name;
        // The text matters as well as the refusal: a file turned away for another reason than its
        // own defect fails here.
        EXPECT_TRUE (error.contains (c.message)) << c.name << " said: " << error;
    }

    juce::String error;
    // One frame over the limit, 480 against 479, is enough for a refusal, and the message gives
    // the file's own length.
    EXPECT_FALSE (read_bytes (wav16, error, 479).has_value());
    EXPECT_TRUE (error.contains ("480 sample frames, more than this tool reads")) << error;
}

TEST_F (Folder, AReplacementIsPutInPlaceWhole)
{
    const auto target = folder.getChildFile ("target.bin");
    target.replaceWithText ("before");
    const auto real = folder.getChildFile ("real.bin");
    real.replaceWithText ("before");
    // Creates link.bin pointing at real.bin; the file the call is made on is the link's target.
    real.createSymbolicLink (folder.getChildFile ("link.bin"), true);

    // The three situations a target can be in: an existing file, a link to an existing file and a
    // name not yet in use.
    for (const auto& name : {"target.bin", "link.bin", "new.bin"})
    {
        const auto file = folder.getChildFile (name);
        ReplacementFile replacement (file);
        ASSERT_TRUE (replacement.opened().wasOk()) << name;
        {
            // The inner scope destroys the stream before commit, so everything written has left it
            // by then.
            auto stream = replacement.create_stream();
            stream->write ("after, now", 10);
            // A writer that goes back to finish its header.
            stream->setPosition (0);
            // Overwrites the first 5 of the 10 bytes; the rest must survive, which gives "AFTER,
            // now" and not a file cut to 5 bytes.
            stream->write ("AFTER", 5);
        }
        EXPECT_TRUE (replacement.commit().wasOk()) << name;
        EXPECT_EQ (file.loadFileAsString(), "AFTER, now") << name;
    }
    // Writing through the link must change real.bin and leave link.bin a link, not put a regular
    // file in its place.
    EXPECT_TRUE (folder.getChildFile ("link.bin").isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "AFTER, now");
    // target.bin, real.bin, link.bin and new.bin: anything left beside them by a replacement would
    // raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
}

TEST_F (Folder, NothingButAFileIsReplaced)
{
    const auto subfolder = folder.getChildFile ("folder");
    subfolder.createDirectory();
    struct Case
    {
        juce::File target;
        const char* message;
    };
    // The last target's parent folder does not exist, and the count at the end of the test also
    // shows that it has not been created.
    const Case cases[]{
        {subfolder, "it is a folder"},
        {juce::File ("/dev/null"), "it is not a regular file"},
        {folder.getChildFile ("nowhere/file"), "there is no folder"},
    };
    for (const auto& c : cases)
    {
        // The check alone and the attempt to open a replacement must refuse the target with the
        // same message.
        EXPECT_TRUE (check_output_target (c.target).getErrorMessage().contains (c.message))
            << c.target.getFullPathName();
        ReplacementFile replacement (c.target);
        EXPECT_TRUE (replacement.opened().getErrorMessage().contains (c.message)) << c.target.getFullPathName();
        // Writing despite the refusal must fail too, so a caller that skips opened() still gets an
        // error.
        EXPECT_FALSE (replacement.write_and_commit ("x", 1).wasOk()) << c.target.getFullPathName();
    }
    EXPECT_TRUE (subfolder.isDirectory());
    // Just the subfolder made above: the refused attempts leave no files behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
