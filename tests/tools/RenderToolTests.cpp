// loftmere-render run as a user runs it: a separate process rendering files through the
// built plug-in.

#include "RenderToolFixture.h"

#include <cmath>
#include <optional>

// Checks one render from end to end: rate, channels, length and level. The level is taken over the
// second half of the sine, frames 24000 to 47999, clear of its start and of the tail. A gain of
// -12 dB is 10^(-12/20) = 0.2512, so a peak of 0.5 comes out near 0.1256.
TEST_F (RenderTool, RendersAFileThroughThePlugIn)
{
    const auto input = write_sine ("in.wav", 48000.0, 1.0);
    const auto result = run_render_tool ({input.getFullPathName(),
                                          file ("out.wav").getFullPathName(),
                                          "--set",
                                          "Mix=0",
                                          "--set",
                                          "Input=-12",
                                          "--tail",
                                          "0.5"});
    ASSERT_EQ (result.exit_code, 0) << result.output;

    double rate = 0.0;
    const auto output = read (file ("out.wav"), &rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (output.getNumChannels(), 2);
    // One second of input plus the 0.5 s tail, both at 48 kHz.
    EXPECT_EQ (output.getNumSamples(), 48000 + 24000);
    // Mix 0 leaves the dry sine, 12 dB down.
    EXPECT_NEAR (output.getMagnitude (0, 24000, 24000), 0.5f * 0.2512f, 0.002f);
}

// Each format renders the same input with the same settings to a file of its own, and the samples
// are then compared for exact equality. Drive and Mix are set so that both the processed and the
// dry signal take part. The 32-bit output keeps differences that rounding to 16 or 24 bits could
// hide.
TEST_F (RenderTool, Vst3AndLv2BuildsRenderTheSameAudio)
{
    const auto input = write_sine ("in.wav", 44100.0, 0.5);
    for (const auto* format : {"vst3", "lv2"})
    {
        const auto result = run_render_tool ({input.getFullPathName(),
                                              file (juce::String (format) + ".wav").getFullPathName(),
                                              "--format",
                                              format,
                                              "--set",
                                              "Drive=60",
                                              "--set",
                                              "Mix=40",
                                              "--bits",
                                              "32",
                                              "--tail",
                                              "0"});
        ASSERT_EQ (result.exit_code, 0) << format << ": " << result.output;
    }
    const auto vst3 = read (file ("vst3.wav")), lv2 = read (file ("lv2.wav"));
    // Has to stop the test on a mismatch: the loop below takes its bound from one buffer and
    // indexes both.
    ASSERT_EQ (vst3.getNumSamples(), lv2.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < vst3.getNumSamples(); ++i)
            ASSERT_EQ (vst3.getSample (c, i), lv2.getSample (c, i)) << c << ", " << i;
}

// Works out the expected length from the response file itself, then renders without --tail in both
// formats. The two formats get different bounds because they end the render in different ways.
TEST_F (RenderTool, WithoutATailRendersTheWholeRoom)
{
    // The default room (microphone 5) at 48 kHz and the default Size (110 % of its length).
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> response (wav.createReaderFor (
        juce::File (LOFTMERE_RESOURCES_DIR "/responses/C - R1.2.WAV").createInputStream().release(), true));
    ASSERT_NE (response, nullptr);
    // Converts the response's length from 44.1 kHz to 48 kHz and stretches it by the default Size.
    // A response of 44100 frames would become 48000 and then 52800.
    const auto room = (int)std::floor ((double)response->lengthInSamples * 48000.0 / 44100.0 * 1.1);

    const auto input = write_sine ("in.wav", 48000.0, 0.25);
    // The 0.25 s written above, at 48 kHz.
    const int input_length = 12000;
    for (const auto* format : {"vst3", "lv2"})
    {
        const auto output_file = file (juce::String (format) + ".wav");
        const auto result =
            run_render_tool ({input.getFullPathName(), output_file.getFullPathName(), "--format", format});
        ASSERT_EQ (result.exit_code, 0) << format << ": " << result.output;
        const auto output = read (output_file);
        // The formats differ in what they tell the tool about their tail, so only here is the
        // length known to within a frame of rounding.
        if (juce::String (format) == "vst3")
        {
            // The tail the plug-in reports.
            EXPECT_NEAR (output.getNumSamples(), input_length + room, 1);
        }
        else
        {
            // LV2 reports none: the tool renders until the room has fallen silent for half a second.
            EXPECT_GE (output.getNumSamples(), input_length + room);
            // The upper bound adds the half second of silence (24000 frames) and 512 frames of
            // slack, so a render that runs on long after the room has died away fails.
            EXPECT_LE (output.getNumSamples(), input_length + room + 24000 + 512);
            // The last 24000 frames are the silent stretch that ended the render. Their peak on
            // the first channel has to be below 1e-6, which is -120 dB.
            EXPECT_LT (peak_after (output, output.getNumSamples() - 24000), 1e-6f);
        }
    }
}

// Half a second at 44.1 kHz is 22050 frames, which doubles to 44100 at 88.2 kHz; two frames either
// way are left to the resampler. The input is mono, so the test also shows that the output is
// stereo all the same.
TEST_F (RenderTool, ResamplesToTheRequestedRate)
{
    const auto input = write_sine ("in.wav", 44100.0, 0.5, 1);
    const auto result = run_render_tool (
        {input.getFullPathName(), file ("out.wav").getFullPathName(), "--rate", "88200", "--tail", "0"});
    ASSERT_EQ (result.exit_code, 0) << result.output;
    double rate = 0.0;
    const auto output = read (file ("out.wav"), &rate);
    EXPECT_EQ (rate, 88200.0);
    EXPECT_NEAR (output.getNumSamples(), 44100, 2);
    EXPECT_EQ (output.getNumChannels(), 2);
}

// Reaches the same settings in three ways: from --set options, from the state that run saved, and
// from a preset written by hand. All three renders have to match sample for sample. None gives a
// --tail, so their lengths have to agree without one too.
TEST_F (RenderTool, StartsFromASavedStateOrAPreset)
{
    const auto input = write_sine ("in.wav", 48000.0, 0.5);
    const juce::StringArray settings{"--set", "Mix=0", "--set", "Output=-6", "--set", "Drive=80", "--bits", "32"};

    // This run makes both the reference audio and the state the next run loads, so it has to come
    // first and succeed.
    auto arguments = juce::StringArray{input.getFullPathName(),
                                       file ("set.wav").getFullPathName(),
                                       "--save-state",
                                       file ("state.bin").getFullPathName()};
    arguments.addArray (settings);
    ASSERT_EQ (run_render_tool (arguments).exit_code, 0);

    // No --set here: the settings can come only from the state. The bit depth is given again
    // because it has to match the reference for an exact comparison.
    const auto from_state = run_render_tool ({input.getFullPathName(),
                                              file ("state.wav").getFullPathName(),
                                              "--state",
                                              file ("state.bin").getFullPathName(),
                                              "--bits",
                                              "32"});
    ASSERT_EQ (from_state.exit_code, 0) << from_state.output;

    // Holds the three parameters of the --set options above with the same values, and names
    // microphone 5, the default room. A change to those options has to be made here as well.
    file ("mine.preset").replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<op presetName="mine" selected_microphone="5">
  <PARAM id="Mix" value="0.0"/>
  <PARAM id="Output" value="-6.0"/>
  <PARAM id="Drive" value="80.0"/>
</op>
)");
    const auto from_preset = run_render_tool ({input.getFullPathName(),
                                               file ("preset.wav").getFullPathName(),
                                               "--preset",
                                               file ("mine.preset").getFullPathName(),
                                               "--bits",
                                               "32"});
    ASSERT_EQ (from_preset.exit_code, 0) << from_preset.output;

    const auto expected = read (file ("set.wav"));
    for (const auto* name : {"state.wav", "preset.wav"})
    {
        const auto rendered = read (file (name));
        // Guards the loop below, which indexes both buffers by the length of the reference.
        ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples()) << name;
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (0, i), expected.getSample (0, i)) << name << " at " << i;
    }
}

// Renders once with the preset given as a path to its source file, which serves as the reference,
// then by name. Equal audio shows that the name led to the same settings, which the exit code
// alone would not.
TEST_F (RenderTool, APresetNameMeansTheFactoryPresetInThePlugInsBundle)
{
    const auto input = write_sine ("in.wav", 48000.0, 0.3);
    // Gives each render the same input, tail and bit depth, so that two results can differ only
    // through the preset and the format. The preset is passed on as it is, be it a path or a bare
    // name.
    const auto render_with = [&] (const juce::String& preset, const juce::String& format, const char* output)
    {
        return run_render_tool ({input.getFullPathName(),
                                 file (output).getFullPathName(),
                                 "--preset",
                                 preset,
                                 "--format",
                                 format,
                                 "--tail",
                                 "0.3",
                                 "--bits",
                                 "32",
                                 "--quiet"});
    };
    const auto shipped = juce::File (LOFTMERE_FACTORY_PRESET_SOURCES).getChildFile ("Drum Room.preset");
    ASSERT_EQ (render_with (shipped.getFullPathName(), "vst3", "file.wav").exit_code, 0);

    const auto expected = read (file ("file.wav"));
    // Covers the plain name, a name in lower case with its extension, and the other format. The
    // first entry spells out its pair type; the braced ones after it are converted to that type.
    for (const auto& [name, format] :
         {std::pair{"Drum Room", "vst3"}, {"drum room.preset", "vst3"}, {"Drum Room", "lv2"}})
    {
        // Each pass replaces named.wav, so it has to be read and compared before the next one
        // starts.
        const auto result = render_with (name, format, "named.wav");
        ASSERT_EQ (result.exit_code, 0) << name << " " << format << ": " << result.output;
        const auto rendered = read (file ("named.wav"));
        ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples()) << name << " " << format;
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (rendered.getSample (0, i), expected.getSample (0, i), 1e-6f)
                << name << " " << format << " at " << i;
    }

    // Only plain names reach the factory folder.
    for (const auto* name : {"No Such Preset", "../Drum Room", "presets/Drum Room"})
    {
        // Two of these names end in a preset that does exist, so it is the path in front of it
        // that has to be refused. The first is a plain name that matches nothing.
        const auto result = render_with (name, "vst3", "refused.wav");
        EXPECT_EQ (result.exit_code, 1) << name;
        EXPECT_TRUE (result.output.contains ("cannot read")) << name << ": " << result.output;
    }
}

// Takes the first and last microphone of the range 0 to 22 and one in between. Mix at 100 leaves
// out the dry sine, which would be the same in each file, so what differs is the room.
TEST_F (RenderTool, EachMicrophoneSoundsItsOwnRoom)
{
    const auto input = write_sine ("in.wav", 44100.0, 0.3);
    for (const auto* index : {"0", "14", "22"})
    {
        const auto result = run_render_tool ({input.getFullPathName(),
                                              file (juce::String (index) + ".wav").getFullPathName(),
                                              "--microphone",
                                              index,
                                              "--set",
                                              "Mix=100",
                                              "--bits",
                                              "32"});
        ASSERT_EQ (result.exit_code, 0) << result.output;
    }
    const auto a = read (file ("0.wav")), b = read (file ("14.wav")), c = read (file ("22.wav"));
    // Rules out a silent render, which could still differ from the others at nearly every sample.
    EXPECT_GT (a.getMagnitude (0, 0, a.getNumSamples()), 0.0f);
    int differing_ab = 0, differing_bc = 0;
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        differing_ab += a.getSample (0, i) != b.getSample (0, i) ? 1 : 0;
        differing_bc += b.getSample (0, i) != c.getSample (0, i) ? 1 : 0;
    }
    // Asks for a difference in more than half of the frames, so a few stray samples are not enough
    // to pass for another room.
    EXPECT_GT (differing_ab, a.getNumSamples() / 2);
    EXPECT_GT (differing_bc, a.getNumSamples() / 2);
}

TEST_F (RenderTool, RefusesBadArgumentsWithAClearMessage)
{
    const auto input = write_sine ("in.wav", 48000.0, 0.1).getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    // The name has a valid extension, so the tool can refuse this file only for what it holds.
    file ("noise.wav").replaceWithText ("this is not audio");
    file ("bad.state").replaceWithText ("nor is this a state");

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Many of these values would pass a careless parser. 4294967297, 4294967312 and 4294967301 are
    // 2^32 plus 1, 16 and 5, so cut to 32 bits they would be a valid block size, bit depth and
    // microphone. As a hexadecimal number 0x1p16 is 65536, inside the range of rates, and 0x10 is
    // 16, a possible Mix. 7999.5 would reach the lower limit if rounded first, and 1e999 is past
    // the largest double. 512x, 1-2 and 50% start with a good number.
    const Case cases[]{
        {{input, out, "--set", "Reverb=3"}, "unknown parameter \"Reverb\""},
        {{input, out, "--set", "Mix=150"}, "outside its range 0 to 100"},
        {{input, out, "--set", "Pre Delay=lots"}, "not a number"},
        {{input, out, "--set", "Mix"}, "--set needs ID=value"},
        {{file ("missing.wav").getFullPathName(), out}, "no such file"},
        {{file ("noise.wav").getFullPathName(), out}, "not a WAV, AIFF or FLAC file"},
        {{input, out, "--plugin", file ("nowhere.vst3").getFullPathName()}, "no VST3 plug-in at"},
        {{input, out, "--format", "vst2"}, "--format must be vst3 or lv2"},
        {{input, out, "--block", "0"}, "--block must be a whole number"},
        {{input, out, "--block", "4294967297"}, "--block must be a whole number from 1 to 65536"},
        {{input, out, "--block", "512x"}, "--block must be a whole number from 1 to 65536"},
        {{input, out, "--block", "+512"}, "--block must be a whole number from 1 to 65536"},
        {{input, out, "--bits", "32x"}, "--bits must be 16, 24 or 32"},
        {{input, out, "--bits", "16.0"}, "--bits must be 16, 24 or 32"},
        {{input, out, "--bits", "4294967312"}, "--bits must be 16, 24 or 32"},
        {{input, out, "--microphone", "23"}, "--microphone must be a whole number from 0 to 22"},
        {{input, out, "--microphone", "5.0"}, "--microphone must be a whole number from 0 to 22"},
        {{input, out, "--microphone", "4294967301"}, "--microphone must be a whole number from 0 to 22"},
        {{input, out, "--rate", "nan"}, "--rate must be a sample rate from 8000 to 768000 Hz"},
        {{input, out, "--rate", "inf"}, "--rate must be a sample rate from 8000 to 768000 Hz"},
        {{input, out, "--rate", "0x1p16"}, "--rate must be a sample rate from 8000 to 768000 Hz"},
        {{input, out, "--rate", "48000e"}, "--rate must be a sample rate from 8000 to 768000 Hz"},
        {{input, out, "--rate", "7999.5"}, "--rate must be a sample rate from 8000 to 768000 Hz"},
        {{input, out, "--tail", "1-2"}, "--tail must be 0 to 600 seconds"},
        {{input, out, "--tail", "1e"}, "--tail must be 0 to 600 seconds"},
        {{input, out, "--tail", "1e999"}, "--tail must be 0 to 600 seconds"},
        {{input, out, "--tail", "-0.5"}, "--tail must be 0 to 600 seconds"},
        {{input, out, "--set", "Mix=5-5"}, "not a number"},
        {{input, out, "--set", "Mix=nan"}, "not a number"},
        {{input, out, "--set", "Mix=inf"}, "not a number"},
        {{input, out, "--set", "Mix=0x10"}, "not a number"},
        {{input, out, "--set", "Mix=50%"}, "not a number"},
        {{input, out, "--set", "Mix="}, "not a number"},
        {{input, out, "--state", file ("bad.state").getFullPathName()}, "is not a LOFTMERE state block"},
        {{input}, "an INPUT and an OUTPUT file are needed"},
        {{input, out, "--volume", "11"}, "unknown option --volume"},
        {{input, file ("out.mp3").getFullPathName()}, "use a .wav, .aiff or .flac file name"},
    };

    for (const auto& c : cases)
    {
        const auto result = run_render_tool (c.arguments);
        EXPECT_EQ (result.exit_code, 1) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message))
            << c.arguments.joinIntoString (" ") << " said: " << result.output;
    }
    // Checked once for all the cases: they share this output name, and nothing removes a file that
    // one of them wrote.
    EXPECT_FALSE (file ("out.wav").exists());
}

// Runs without any files, so help has to come before the check that an input and an output were
// given. Finding --state means that the option itself is described: --save-state does not contain
// it, as it has a single hyphen at that place.
TEST_F (RenderTool, HelpDescribesEveryOption)
{
    const auto result = run_render_tool ({"--help"});
    EXPECT_EQ (result.exit_code, 0);
    for (const auto* option : {"--set",
                               "--state",
                               "--preset",
                               "--format",
                               "--plugin",
                               "--rate",
                               "--block",
                               "--tail",
                               "--bits",
                               "--save-state",
                               "--microphone"})
        EXPECT_TRUE (result.output.contains (option)) << option;
}

// Two endings are allowed: a refusal that gives the reason and leaves no file, or a file whose
// samples are all finite. Which one occurs is left open, but it has to be the same at each bit
// depth.
TEST_F (RenderTool, NeverWritesAudioThatIsNotFinite)
{
    // Finite, but so far past full scale that the plug-in's gains take it past the largest float.
    auto loud = sine (2, 4800, 48000.0);
    // The largest float is about 3.4e38. Two gains of 12 dB multiply by about 15.8, so a sample of
    // the original sine above roughly 0.11 ends up past it, while the input file itself stays
    // finite.
    loud.applyGain (2.0e38f);
    juce::WavAudioFormat wav;
    // Only a floating-point file can hold values this far above full scale; 16 or 24 bits would
    // clip them to full scale before the tool saw them.
    const auto input = write_bytes ("loud.wav", encode (wav, loud, 48000.0, 32));

    // Empty until the first depth has run, then holds its exit code for the later ones to match.
    std::optional<int> float_result;
    for (const auto* bits : {"32", "24", "16"})
    {
        const auto output = file (juce::String (bits) + ".wav");
        const auto result = run_render_tool ({input.getFullPathName(),
                                              output.getFullPathName(),
                                              "--bits",
                                              bits,
                                              "--set",
                                              "Input=12",
                                              "--set",
                                              "Output=12",
                                              "--set",
                                              "Mix=0",
                                              "--tail",
                                              "0"});
        if (result.exit_code == 1)
        {
            EXPECT_TRUE (result.output.contains ("is not a finite number")) << bits << " said: " << result.output;
            EXPECT_FALSE (output.exists()) << bits;
        }
        else
        {
            ASSERT_EQ (result.exit_code, 0) << bits << ": " << result.output;
            const auto rendered = read (output);
            for (int c = 0; c < rendered.getNumChannels(); ++c)
                for (int i = 0; i < rendered.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (rendered.getSample (c, i))) << bits << ": " << c << ", " << i;
        }
        // The check is on the render, not on what the file can hold (16 and 24-bit files turn a
        // NaN into silence): every depth ends the same way.
        if (float_result)
            EXPECT_EQ (result.exit_code, *float_result) << bits;
        else
            float_result = result.exit_code;
    }
}

// Through the built plug-in in each format: a response file plays, its session carries it, and
// the session plays the same after the file is gone; a file that cannot be played ends the tool
// with the reason.
TEST_F (RenderTool, PlaysAResponseFileAndItsSessionAfterTheFileIsGone)
{
    const auto input = write_sine ("in.wav", 48000.0, 0.3);
    const auto response = file ("true-stereo.wav");
    {
        // Four paths, each a differently decaying tone burst, at a rate of their own.
        juce::AudioBuffer<float> paths (4, 9600);
        // Channel c decays over 800 * (c + 1) frames and turns by 0.01 * (c + 2) radians a frame:
        // 800 frames and 0.02 for the first, 3200 and 0.05 for the last. As no two paths are
        // alike, one played in place of another changes the sound. At 96 kHz the 9600 frames last
        // 0.1 s.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < paths.getNumSamples(); ++i)
                paths.setSample (c, i, (float) (0.5 * std::exp (-i / (800.0 * (c + 1))) * std::sin (0.01 * (c + 2) * i)));
        juce::WavAudioFormat wav;
        // Lives in this inner block so that it is destroyed, and the file completed, before the
        // tool opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (response.createOutputStream().release(), 96000.0, 4, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (paths, 0, paths.getNumSamples());
    }

    for (const auto* format : {"vst3", "lv2"})
    {
        SCOPED_TRACE (format);
        const auto first = file (juce::String (format) + "-first.wav");
        const auto session = file (juce::String (format) + ".state");
        auto result = run_render_tool ({input.getFullPathName(), first.getFullPathName(), "--format", format,
                                        "--response", response.getFullPathName(), "--set", "Mix=100",
                                        "--save-state", session.getFullPathName(), "--tail", "0", "--bits", "32"});
        ASSERT_EQ (result.exit_code, 0) << result.output;

        const auto moved = file ("moved.wav");
        // Moves the file away between the two runs: a session that held only its path would now
        // have nothing to play.
        ASSERT_TRUE (response.moveFileTo (moved));
        const auto again = file (juce::String (format) + "-again.wav");
        result = run_render_tool ({input.getFullPathName(), again.getFullPathName(), "--format", format, "--state",
                                   session.getFullPathName(), "--tail", "0", "--bits", "32"});
        // Put back before the exit code is checked, because the second format loads the response
        // from its first name again.
        ASSERT_TRUE (moved.moveFileTo (response));
        ASSERT_EQ (result.exit_code, 0) << result.output;

        const auto a = read (first), b = read (again);
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        // Two silent renders would also be equal, so the first one has to hold audible sound.
        ASSERT_GT (a.getMagnitude (0, a.getNumSamples()), 0.01f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << ", " << i;
    }

    // The same tool without the response plays a room: the response was heard.
    const auto room = file ("room.wav");
    // Has the settings of the first run but no --response, and the same tail of 0, so the two can
    // be compared frame by frame.
    ASSERT_EQ (run_render_tool ({input.getFullPathName(), room.getFullPathName(), "--set", "Mix=100", "--tail", "0",
                                 "--bits", "32"})
                   .exit_code,
               0);
    const auto with_room = read (room), with_response = read (file ("vst3-first.wav"));
    float largest_difference = 0.0f;
    for (int i = 0; i < with_room.getNumSamples(); ++i)
        largest_difference = std::max (largest_difference, std::abs (with_room.getSample (0, i) - with_response.getSample (0, i)));
    // Compares the largest single difference on the first channel, so the response has to change
    // the sound by more than 0.01 of full scale, far more than rounding could.
    EXPECT_GT (largest_difference, 0.01f);

    // Well formed apart from its channel count: one impulse on the first channel and silence
    // elsewhere. The inner block again closes the file before the tool reads it.
    const auto three = file ("three.wav");
    {
        juce::AudioBuffer<float> paths (3, 1000);
        paths.clear();
        paths.setSample (0, 0, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (three.createOutputStream().release(), 48000.0, 3, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (paths, 0, paths.getNumSamples());
    }
    const auto refused = run_render_tool ({input.getFullPathName(), file ("out.wav").getFullPathName(), "--response",
                                           three.getFullPathName()});
    EXPECT_EQ (refused.exit_code, 1);
    // The message has to name the file and the count it found, which tells this refusal from one
    // for a file that cannot be read at all.
    EXPECT_TRUE (refused.output.contains ("three.wav has 3 channels")) << refused.output;
    EXPECT_FALSE (file ("out.wav").exists());
}
