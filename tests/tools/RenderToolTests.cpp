// loftmere-render run as a user runs it: a separate process rendering files through the
// built plug-in.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <numbers>

namespace
{
struct RunResult
{
    int exit_code = -1;
    juce::String output;
};

RunResult run_render_tool (const juce::StringArray& arguments)
{
    juce::StringArray command{LOFTMERE_RENDER_TOOL};
    command.addArray (arguments);
    juce::ChildProcess process;
    if (!process.start (command))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return {(int)process.getExitCode(), output};
}

class RenderTool : public testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File write_sine (const juce::String& name, double rate, double seconds, int channels = 2) const
    {
        const auto length = (int)(rate * seconds);
        juce::AudioBuffer<float> audio (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, (float)(0.5 * std::sin (2.0 * std::numbers::pi * 1000.0 * i / rate)));

        const auto target = file (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (target.createOutputStream().release(), rate, (unsigned)channels, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, length);
        return target;
    }

    static juce::AudioBuffer<float> read (const juce::File& wav_file, double* rate = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (wav_file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        if (rate != nullptr)
            *rate = reader->sampleRate;
        juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    static float peak_after (const juce::AudioBuffer<float>& audio, int from)
    {
        return audio.getMagnitude (0, from, audio.getNumSamples() - from);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("loftmere-render-test");
    bool created = folder.createDirectory().wasOk();
};
} // namespace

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
    EXPECT_EQ (output.getNumSamples(), 48000 + 24000);
    // Mix 0 leaves the dry sine, 12 dB down.
    EXPECT_NEAR (output.getMagnitude (0, 24000, 24000), 0.5f * 0.2512f, 0.002f);
}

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
    ASSERT_EQ (vst3.getNumSamples(), lv2.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < vst3.getNumSamples(); ++i)
            ASSERT_EQ (vst3.getSample (c, i), lv2.getSample (c, i)) << c << ", " << i;
}

TEST_F (RenderTool, WithoutATailRendersTheWholeRoom)
{
    // The default room (microphone 5) at 48 kHz and the default Size (110 % of its length).
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> response (wav.createReaderFor (
        juce::File (LOFTMERE_RESOURCES_DIR "/responses/C - R1.2.WAV").createInputStream().release(), true));
    ASSERT_NE (response, nullptr);
    const auto room = (int)std::floor ((double)response->lengthInSamples * 48000.0 / 44100.0 * 1.1);

    const auto input = write_sine ("in.wav", 48000.0, 0.25);
    const int input_length = 12000;
    for (const auto* format : {"vst3", "lv2"})
    {
        const auto output_file = file (juce::String (format) + ".wav");
        const auto result = run_render_tool ({input.getFullPathName(), output_file.getFullPathName(), "--format", format});
        ASSERT_EQ (result.exit_code, 0) << format << ": " << result.output;
        const auto output = read (output_file);
        if (juce::String (format) == "vst3")
        {
            // The tail the plug-in reports.
            EXPECT_NEAR (output.getNumSamples(), input_length + room, 1);
        }
        else
        {
            // LV2 reports none: the tool renders until the room has fallen silent for half a second.
            EXPECT_GE (output.getNumSamples(), input_length + room);
            EXPECT_LE (output.getNumSamples(), input_length + room + 24000 + 512);
            EXPECT_LT (peak_after (output, output.getNumSamples() - 24000), 1e-6f);
        }
    }
}

TEST_F (RenderTool, ResamplesToTheRequestedRate)
{
    const auto input = write_sine ("in.wav", 44100.0, 0.5, 1);
    const auto result =
        run_render_tool ({input.getFullPathName(), file ("out.wav").getFullPathName(), "--rate", "88200", "--tail", "0"});
    ASSERT_EQ (result.exit_code, 0) << result.output;
    double rate = 0.0;
    const auto output = read (file ("out.wav"), &rate);
    EXPECT_EQ (rate, 88200.0);
    EXPECT_NEAR (output.getNumSamples(), 44100, 2);
    EXPECT_EQ (output.getNumChannels(), 2);
}

TEST_F (RenderTool, StartsFromASavedStateOrAPreset)
{
    const auto input = write_sine ("in.wav", 48000.0, 0.5);
    const juce::StringArray settings{"--set", "Mix=0", "--set", "Output=-6", "--set", "Drive=80", "--bits", "32"};

    auto arguments = juce::StringArray{input.getFullPathName(),
                                       file ("set.wav").getFullPathName(),
                                       "--save-state",
                                       file ("state.bin").getFullPathName()};
    arguments.addArray (settings);
    ASSERT_EQ (run_render_tool (arguments).exit_code, 0);

    const auto from_state = run_render_tool ({input.getFullPathName(),
                                              file ("state.wav").getFullPathName(),
                                              "--state",
                                              file ("state.bin").getFullPathName(),
                                              "--bits",
                                              "32"});
    ASSERT_EQ (from_state.exit_code, 0) << from_state.output;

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
        ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples()) << name;
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (0, i), expected.getSample (0, i)) << name << " at " << i;
    }
}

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
    EXPECT_GT (a.getMagnitude (0, 0, a.getNumSamples()), 0.0f);
    int differing_ab = 0, differing_bc = 0;
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        differing_ab += a.getSample (0, i) != b.getSample (0, i) ? 1 : 0;
        differing_bc += b.getSample (0, i) != c.getSample (0, i) ? 1 : 0;
    }
    EXPECT_GT (differing_ab, a.getNumSamples() / 2);
    EXPECT_GT (differing_bc, a.getNumSamples() / 2);
}

TEST_F (RenderTool, RefusesBadArgumentsWithAClearMessage)
{
    const auto input = write_sine ("in.wav", 48000.0, 0.1).getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    file ("noise.wav").replaceWithText ("this is not audio");
    file ("bad.state").replaceWithText ("nor is this a state");

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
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
        {{input, out, "--microphone", "23"}, "--microphone must be a whole number from 0 to 22"},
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
    EXPECT_FALSE (file ("out.wav").exists());
}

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
