/*
 * Runs the render tool behind a chain of helper programs (a shell, prlimit when a size limit is
 * given, then timeout) and returns its exit code and output together. The rest makes the files
 * such a run needs, by name inside the test's own folder, and reads results back into memory. A
 * test writes its inputs, runs the tool, then reads; the audio inputs are complete when their
 * helper returns, because the stream is closed by then.
 */
#include "RenderToolFixture.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sys/stat.h>

RunResult run_render_tool (const juce::StringArray& arguments, juce::int64 file_size_limit)
{
    // The shell waits for the tool (it would hand its place over to a last command), and with a
    // limit ignores SIGXFSZ, so a write past it fails instead of killing the tool.
    const auto script = juce::String (file_size_limit > 0 ? "trap '' XFSZ; " : "") + "\"$@\"; exit $?";
    // The last sh becomes $0, so "$@" starts at the program to run and keeps arguments with spaces
    // whole.
    juce::StringArray command{"sh", "-c", script, "sh"};
    if (file_size_limit > 0)
        command.addArray ({"prlimit", "--fsize=" + juce::String (file_size_limit), "--"});
    command.addArray ({"timeout", "--foreground", "-s", "KILL", "120", LOFTMERE_RENDER_TOOL});
    command.addArray (arguments);
    juce::ChildProcess process;
    // The exit code stays at -1, which is neither success nor a refusal by the tool.
    if (!process.start (command))
        return {};
    // Read before waiting: the tool would block on a full pipe if nobody emptied it.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return {(int)process.getExitCode(), output};
}

juce::File RenderTool::write_sine (const juce::String& name, double rate, double seconds, int channels) const
{
    const auto length = (int)(rate * seconds);
    juce::AudioBuffer<float> audio (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, (float)(0.5 * std::sin (2.0 * std::numbers::pi * 1000.0 * i / rate)));

    const auto target = file (name);
    juce::WavAudioFormat wav;
    // The writer owns the released stream and completes the header when it is destroyed, on
    // return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (target.createOutputStream().release(), rate, (unsigned)channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return target;
}

juce::File RenderTool::write_bytes (const juce::String& name, const juce::MemoryBlock& bytes) const
{
    const auto target = file (name);
    target.replaceWithData (bytes.getData(), bytes.getSize());
    return target;
}

juce::MemoryBlock RenderTool::bytes_of (const juce::File& source)
{
    juce::MemoryBlock bytes;
    source.loadFileAsData (bytes);
    return bytes;
}

juce::File RenderTool::make_fifo (const juce::String& name) const
{
    const auto fifo = file (name);
    ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
    return fifo;
}

bool RenderTool::is_fifo (const juce::File& f) { return std::filesystem::is_fifo (f.getFullPathName().toStdString()); }

juce::AudioBuffer<float> RenderTool::read (const juce::File& wav_file, double* rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (wav_file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    // Left untouched when the file cannot be read; the caller then gets an empty buffer.
    if (rate != nullptr)
        *rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
