#pragma once

// loftmere-render run as a user runs it, in a separate process, on files in a folder of its
// own: what the tool tests share.

#include "AudioFileBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

struct RunResult
{
    int exit_code = -1;
    juce::String output; // stdout and stderr
};

// The tool runs under `timeout`, so one that hangs fails its test instead of stalling the run,
// and under a shell that turns a death by a signal into an exit status (JUCE reports 0 for a
// process that did not exit by itself). With a `file_size_limit` (bytes) every write past it
// fails, as on a full disk.
RunResult run_render_tool (const juce::StringArray& arguments, juce::int64 file_size_limit = 0);

class RenderTool : public testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A 1 kHz sine at half scale, as a 24-bit WAV.
    juce::File write_sine (const juce::String& name, double rate, double seconds, int channels = 2) const;
    juce::File write_bytes (const juce::String& name, const juce::MemoryBlock& bytes) const;
    static juce::MemoryBlock bytes_of (const juce::File& source);
    juce::File make_fifo (const juce::String& name) const;
    static bool is_fifo (const juce::File& file);

    static juce::AudioBuffer<float> read (const juce::File& wav_file, double* rate = nullptr);
    static float peak_after (const juce::AudioBuffer<float>& audio, int from)
    {
        return audio.getMagnitude (0, from, audio.getNumSamples() - from);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("loftmere-render-test");
    bool created = folder.createDirectory().wasOk();
};
