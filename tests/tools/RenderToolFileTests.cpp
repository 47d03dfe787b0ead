// loftmere-render run as a user runs it, on the files it reads and writes: audio files that
// hold less or more than their headers say, names that lead to pipes, devices and folders, and
// writes that fail.

#include "RenderToolFixture.h"

#include <filesystem>
#include <limits>

TEST_F (RenderTool, RefusesFilesItCannotRead)
{
    // Encoded at 24 bits and 48 kHz, this input is fit to render. The cases that use it can fail
    // only on the state or preset given with it.
    const auto input = write_sine ("in.wav", 48000.0, 0.1).getFullPathName();
    const auto out = file ("out.wav").getFullPathName();

    juce::WavAudioFormat wav;
    // Encodes at an ordinary 48 kHz and then overwrites the rate in the header, so the rate is the
    // one thing out of range. It sits 12 bytes into the chunk: 4 for the id, 4 for the size, 2 for
    // the format tag and 2 for the channel count.
    const auto at_rate = [&] (const char* name, juce::uint32 rate)
    {
        auto bytes = encode (wav, sine (2, 480, 48000.0), 48000.0, 16);
        put_le32 (bytes, chunk_at (bytes, "fmt ") + 12, rate);
        return write_bytes (name, bytes).getFullPathName();
    };
    // Uses 32 bits, which JUCE stores as floating point in a WAV: an integer depth could not carry
    // a NaN or an infinity. Index 1 is the channel the message calls 2, while sample 100 keeps its
    // index.
    const auto holding = [&] (const char* name, float value)
    {
        auto audio = sine (2, 480, 48000.0);
        audio.setSample (1, 100, value);
        return write_bytes (name, encode (wav, audio, 48000.0, 32)).getFullPathName();
    };
    file ("a folder.wav").createDirectory();
    // The link has an ordinary name but leads to a device that delivers zeros without end, so the
    // tool has to judge the target before it tries to read it whole.
    juce::File ("/dev/zero").createSymbolicLink (file ("zero.state"), true);
    const auto big_state = file ("big.state");
    big_state.replaceWithText ("<op/>");
    // Grows the file to 16,777,217 bytes, one more than 16 MiB, without writing them out; the
    // added part reads as zeros.
    std::filesystem::resize_file (big_state.getFullPathName().toStdString(), (16 << 20) + 1);

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // The helpers run while this array is built, so all the files and pipes exist before the first
    // run. Nothing writes to the pipes: a tool that opened one for reading would hang until the
    // timeout kills it, and its exit code would not be 1.
    const Case cases[]{
        {{at_rate ("1hz.wav", 1), out}, "its sample rate, 1 Hz, is outside 8000 to 768000 Hz"},
        {{at_rate ("800khz.wav", 800000), out}, "its sample rate, 800000 Hz, is outside 8000 to 768000 Hz"},
        {{holding ("nan.wav", std::numeric_limits<float>::quiet_NaN()), out},
         "sample 100 of channel 2 is not a finite number"},
        {{holding ("inf.wav", -std::numeric_limits<float>::infinity()), out},
         "sample 100 of channel 2 is not a finite number"},
        {{make_fifo ("pipe.wav").getFullPathName(), out}, "it is not a regular file"},
        {{file ("a folder.wav").getFullPathName(), out}, "it is a folder"},
        {{input, out, "--state", file ("zero.state").getFullPathName()}, "it is not a regular file"},
        {{input, out, "--state", make_fifo ("pipe.state").getFullPathName()}, "it is not a regular file"},
        {{input, out, "--preset", "/dev/urandom"}, "it is not a regular file"},
        {{input, out, "--state", big_state.getFullPathName()}, "it is larger than 16 MiB"},
    };

    for (const auto& c : cases)
    {
        const auto result = run_render_tool (c.arguments);
        EXPECT_EQ (result.exit_code, 1) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message))
            << c.arguments.joinIntoString (" ") << " said: " << result.output;
        EXPECT_FALSE (file ("out.wav").exists()) << c.arguments.joinIntoString (" ");
    }
}

// Each variant is made in memory from an intact encoding, by patching its sizes or cutting off its
// end. With a tail of 0 and no change of rate, the output has as many frames as the tool found in
// the input.
TEST_F (RenderTool, RendersTheAudioAFileReallyHolds)
{
    // A WAV written through a pipe gives a placeholder for its length (sox 0x7FFFF000, ffmpeg
    // 0xFFFFFFFF, others 0, or a RIFF that ends at the data chunk); a file cut short gives the
    // length it was meant to have. Either way the tool renders what the file holds.
    const int frames = 4800;
    const auto audio = sine (2, frames, 48000.0);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    const auto wav_bytes = encode (wav, audio, 48000.0, 16);
    const auto data = chunk_at (wav_bytes, "data");
    // The RIFF size is at byte 4 and the data size follows the chunk's four-letter id. Each call
    // patches a copy, so the intact bytes serve the next case too.
    const auto with_sizes = [&] (juce::uint32 riff_size, juce::uint32 data_size)
    {
        auto bytes = wav_bytes;
        put_le32 (bytes, 4, riff_size);
        put_le32 (bytes, data + 4, data_size);
        return bytes;
    };

    const auto aiff_bytes = encode (aiff, audio, 48000.0, 16);
    const auto sound = chunk_at (aiff_bytes, "SSND");
    // sox through a pipe: 0x7F000000 bytes' worth of frames.
    auto aiff_piped = aiff_bytes;
    // AIFF sizes are big-endian. The outer size leaves out its own first 8 bytes, so of the sound
    // + 16 bytes ahead of the first sample it counts sound + 8. A frame takes 4 bytes (two 16-bit
    // channels), hence the division by 4 for the frame count in COMM. The size of SSND includes 8
    // bytes of offset and block size fields.
    put_be32 (aiff_piped, 4, 0x7F000000 + (juce::uint32)sound + 8);
    put_be32 (aiff_piped, chunk_at (aiff_bytes, "COMM") + 10, 0x7F000000 / 4);
    put_be32 (aiff_piped, sound + 4, 0x7F000008);

    const int flac_frames = 48000;
    const auto flac_bytes = encode (flac, sine (2, flac_frames, 48000.0), 48000.0, 16);
    // The cut FLAC is short of something only if its header states the full length.
    ASSERT_EQ (flac_declared_length (flac_bytes), (juce::uint64)flac_frames);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int fewest_frames, most_frames;
        bool cut_short;
    };
    // The WAV and AIFF cuts fall inside a frame: cut.wav keeps the 8-byte chunk header, 3000
    // frames of 4 bytes and 3 bytes of the next, so 3000 whole frames remain. In header-first.wav
    // the RIFF size equals the offset of the data chunk; as it counts from byte 8, the RIFF ends
    // right after that chunk's 8-byte header.
    const Case cases[]{
        {"sox.wav", with_sizes (0x7FFFF024, 0x7FFFF000), frames, frames, false},
        {"ffmpeg.wav", with_sizes (0xFFFFFFFF, 0xFFFFFFFF), frames, frames, false},
        {"unset.wav", with_sizes (0, 0), frames, frames, false},
        {"header-first.wav", with_sizes ((juce::uint32)data, 0), frames, frames, false},
        {"cut.wav", cut (wav_bytes, data + 8 + 3000 * 4 + 3), 3000, 3000, true},
        {"sox.aiff", aiff_piped, frames, frames, false},
        {"cut.aiff", cut (aiff_bytes, sound + 16 + 2000 * 4 + 1), 2000, 2000, true},
        // FLAC ends where its last whole frame does.
        {"cut.flac", cut (flac_bytes, (int)flac_bytes.getSize() / 2), 1, flac_frames - 1, true},
    };

    for (const auto& c : cases)
    {
        const auto input = write_bytes (c.name, c.bytes);
        const auto output = file (juce::String ("out-") + c.name + ".wav");
        const auto result = run_render_tool ({input.getFullPathName(), output.getFullPathName(), "--tail", "0"});
        ASSERT_EQ (result.exit_code, 0) << c.name << ": " << result.output;
        const auto rendered = read (output);
        EXPECT_GE (rendered.getNumSamples(), c.fewest_frames) << c.name;
        EXPECT_LE (rendered.getNumSamples(), c.most_frames) << c.name;
        // The notice has to appear for a cut file and stay away for a placeholder length, which is
        // no sign of lost audio.
        EXPECT_EQ (result.output.contains ("ends after"), c.cut_short) << c.name << " said: " << result.output;
    }
}

TEST_F (RenderTool, NeverOverwritesAFileItReads)
{
    const auto input = write_sine ("in.wav", 48000.0, 0.1);
    const auto in = input.getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    input.createSymbolicLink (file ("link.wav"), true);
    // Has to exist for the system to resolve sub/../in.wav. That path is joined as a plain string,
    // so the tool receives the detour as written.
    file ("sub").createDirectory();
    const auto taken = file ("take.wav");
    taken.replaceWithText ("a state block, named like audio");
    const auto input_bytes = bytes_of (input);

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[]{
        {{in, in}, "is the input file"},
        {{in, file ("link.wav").getFullPathName()}, "is the input file"},
        {{file ("link.wav").getFullPathName(), in}, "is the input file"},
        {{in, folder.getFullPathName() + "/sub/../in.wav"}, "is the input file"},
        {{in, out, "--save-state", in}, "is the input file"},
        {{in, taken.getFullPathName(), "--state", taken.getFullPathName()}, "is the --state file"},
        {{in, out, "--save-state", out}, "is the output file"},
    };

    for (const auto& c : cases)
    {
        const auto result = run_render_tool (c.arguments);
        EXPECT_EQ (result.exit_code, 1) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message))
            << c.arguments.joinIntoString (" ") << " said: " << result.output;
        EXPECT_EQ (bytes_of (input), input_bytes) << c.arguments.joinIntoString (" ");
        EXPECT_EQ (taken.loadFileAsString(), "a state block, named like audio") << c.arguments.joinIntoString (" ");
        // A new file put in place of the link would leave the input's bytes intact, so the
        // comparison above would not notice it.
        EXPECT_TRUE (file ("link.wav").isSymbolicLink());
        EXPECT_FALSE (file ("out.wav").exists()) << c.arguments.joinIntoString (" ");
    }

    // The state may be saved over the one the render started from: that has been read by then.
    const auto state = file ("state.bin");
    ASSERT_EQ (run_render_tool ({in, out, "--tail", "0", "--save-state", state.getFullPathName()}).exit_code, 0);
    const auto again = run_render_tool ({in,
                                         out,
                                         "--tail",
                                         "0",
                                         "--state",
                                         state.getFullPathName(),
                                         "--set",
                                         "Mix=70",
                                         "--save-state",
                                         state.getFullPathName()});
    EXPECT_EQ (again.exit_code, 0) << again.output;
    const auto saved = bytes_of (state);
    // Searched as a string of known length, since a zero byte in the state block would end a plain
    // C string early.
    EXPECT_NE (
        std::string (static_cast<const char*> (saved.getData()), saved.getSize()).find (R"(id="Mix" value="70.0")"),
        std::string::npos);
}

TEST_F (RenderTool, RefusesToWriteOverWhatIsNotAFile)
{
    const auto in = write_sine ("in.wav", 48000.0, 0.1).getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    const auto output_folder = file ("folder.wav");
    output_folder.createDirectory();
    const auto state_folder = file ("state");
    state_folder.createDirectory();
    const auto fifo = make_fifo ("fifo.wav");

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // The pipe has no reader, so opening it for writing would block. Where the state's path is the
    // bad one, the audio path is fine, yet out.wav must not appear either: both paths have to be
    // checked before audio is put in place.
    const Case cases[]{
        {{in, output_folder.getFullPathName()}, "it is a folder"},
        {{in, out, "--save-state", state_folder.getFullPathName()}, "it is a folder"},
        {{in, fifo.getFullPathName()}, "it is not a regular file"},
        {{in, file ("nowhere/out.wav").getFullPathName()}, "there is no folder"},
        {{in, out, "--save-state", file ("nowhere/state").getFullPathName()}, "there is no folder"},
    };

    for (const auto& c : cases)
    {
        const auto result = run_render_tool (c.arguments);
        EXPECT_EQ (result.exit_code, 1) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message))
            << c.arguments.joinIntoString (" ") << " said: " << result.output;
        EXPECT_FALSE (file ("out.wav").exists()) << c.arguments.joinIntoString (" ");
    }
    EXPECT_TRUE (output_folder.isDirectory());
    EXPECT_TRUE (state_folder.isDirectory());
    EXPECT_TRUE (is_fifo (fifo));
    // The four entries made above: in.wav, folder.wav, state and fifo.wav. Anything a refused run
    // left behind would raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
}

TEST_F (RenderTool, AFailedWriteLeavesTheOldFileAndFails)
{
    // A limit on the size of the files the tool may write makes its writes fail as on a full
    // disk: the audio (28 KB) past 4 KB, the state (about 400 bytes) past 300 bytes, after the
    // output of one sample frame (about 100 bytes) has been written.
    const auto long_input = write_sine ("long.wav", 48000.0, 0.1).getFullPathName();
    // write_sine cuts rate times seconds down to a whole number, so 1.5 becomes 1 frame. Asking
    // for exactly 1 could round to just below it and give none.
    const auto short_input = write_sine ("short.wav", 48000.0, 1.5 / 48000.0).getFullPathName();
    const juce::String old_content = "the file from before";

    struct Case
    {
        const char* target;
        juce::StringArray arguments;
        juce::int64 limit;
        const char* message;
    };
    const Case cases[]{
        {"out.wav", {long_input, file ("out.wav").getFullPathName()}, 4096, "cannot write"},
        {"state.bin",
         {short_input,
          file ("short-out.wav").getFullPathName(),
          "--tail",
          "0",
          "--save-state",
          file ("state.bin").getFullPathName()},
         300,
         "cannot save the state"},
    };

    for (const auto& c : cases)
    {
        const auto target = file (c.target);
        target.replaceWithText (old_content);
        const auto before = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

        const auto result = run_render_tool (c.arguments, c.limit);
        EXPECT_EQ (result.exit_code, 1) << c.target << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << c.target << " said: " << result.output;
        EXPECT_EQ (target.loadFileAsString(), old_content) << c.target;
        // Nothing half-written is left behind (the state case writes its audio first).
        EXPECT_LE (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), before + 1) << c.target;
        // The extra entry allowed above is the audio output of the state case. In the audio case
        // it would let one stray file pass, so names that contain temp are looked for as well.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0) << c.target;
    }
}
