// loftmere-render: renders audio files through the built LOFTMERE plug-in.

#include "ParameterIds.h"
#include "PluginLocation.h"
#include "PluginHost.h"
#include "RenderOptions.h"
#include "StateXml.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <iostream>

namespace
{
struct RenderError
{
    juce::String message;
};

juce::AudioBuffer<float> read_input (const juce::File& file, double& file_rate)
{
    if (!file.existsAsFile())
        throw RenderError{"cannot read " + file.getFullPathName() + ": no such file"};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw RenderError{"cannot read " + file.getFullPathName() +
                          ": not a WAV, AIFF or FLAC file this tool can decode"};
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64)std::numeric_limits<int>::max() ||
        reader->numChannels == 0 || reader->sampleRate <= 0.0)
        throw RenderError{"cannot read " + file.getFullPathName() + ": the file holds no audio"};

    const auto length = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> audio (2, length);
    reader->read (&audio, 0, length, 0, true, true);
    file_rate = reader->sampleRate;
    return audio;
}

juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& audio, double from_rate, double to_rate)
{
    if (from_rate == to_rate)
        return audio;

    const auto ratio = from_rate / to_rate;
    const auto length = (int)std::floor (audio.getNumSamples() / ratio);
    juce::AudioBuffer<float> result (audio.getNumChannels(), length);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (
            ratio, audio.getReadPointer (channel), result.getWritePointer (channel), length, audio.getNumSamples(), 0);
    }
    return result;
}

juce::MemoryBlock read_start_state (const RenderOptions& options)
{
    const auto file = options.state ? *options.state : *options.preset;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        throw RenderError{"cannot read " + file.getFullPathName()};

    // Read strictly: these files can hold anything.
    if (options.state)
    {
        const auto xml = parse_state_block (bytes.getData(), bytes.getSize());
        if (xml == nullptr || ! xml->hasTagName ("op"))
            throw RenderError {file.getFullPathName() + " is not a LOFTMERE state block"};
        return bytes;
    }

    const auto xml = parse_state_xml (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (xml == nullptr || ! xml->hasTagName ("op"))
        throw RenderError {file.getFullPathName() + " is not a LOFTMERE preset file"};
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void apply_settings (juce::AudioPluginInstance& plugin, const std::vector<RenderOptions::Setting>& settings)
{
    for (const auto& setting : settings)
    {
        auto* parameter = host::find_parameter (plugin, setting.id);
        const auto* entry = ParameterIds::find (setting.id.toStdString());
        if (parameter == nullptr || entry == nullptr)
            throw RenderError{"the plug-in has no parameter \"" + setting.id + "\""};
        parameter->setValueNotifyingHost ((setting.value - entry->min) / (entry->max - entry->min));
    }
}

void choose_microphone (juce::AudioPluginInstance& plugin, host::Format format, int index)
{
    const auto current = host::read_plugin_state (plugin, format);
    auto xml = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int)current.getSize());
    if (xml == nullptr)
        throw RenderError{"the plug-in gave no state to choose a microphone in"};
    xml->setAttribute ("selected_microphone", index);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    if (!host::write_plugin_state (plugin, format, block))
        throw RenderError{"the plug-in did not take the microphone"};
}

std::unique_ptr<juce::AudioFormat> format_for_output (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    throw RenderError{"cannot write " + file.getFullPathName() + ": use a .wav, .aiff or .flac file name"};
}

void write_output (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    auto format = format_for_output (file);
    if (bits == 32 && dynamic_cast<juce::FlacAudioFormat*> (format.get()) != nullptr)
        bits = 24;

    // Written next to the target first, so a failed render never leaves half a file behind.
    const juce::TemporaryFile temporary (file);
    {
        std::unique_ptr<juce::OutputStream> stream (temporary.getFile().createOutputStream());
        if (stream == nullptr)
            throw RenderError{"cannot write " + file.getFullPathName()};

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int)audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            throw RenderError{"cannot write " + file.getFullPathName() + " at " + juce::String (rate) + " Hz, " +
                              juce::String (bits) + " bit"};
        stream.release();
        if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw RenderError{"cannot write " + file.getFullPathName()};
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        throw RenderError{"cannot write " + file.getFullPathName()};
}

class ProgressBar
{
public:
    ProgressBar (bool visible) : visible (visible) {}

    void show (double fraction)
    {
        if (!visible)
            return;
        const auto percent = juce::jlimit (0, 100, (int)(fraction * 100.0));
        if (percent == last_percent)
            return;
        last_percent = percent;
        const auto filled = percent / 2;
        std::cerr << "\rrendering [" << std::string ((size_t)filled, '#') << std::string ((size_t)(50 - filled), ' ')
                  << "] " << percent << "%" << std::flush;
    }

    void finish()
    {
        if (visible)
            std::cerr << "\n";
    }

private:
    bool visible;
    int last_percent = -1;
};

// Without --tail, how far a plug-in format that reports no tail (LV2) may ring out: the
// longest response the engine plays, the longest pre-delay and a little more.
double longest_tail_seconds (double rate) { return 524224.0 / rate + 0.3 + 0.5; }

// Ringing out ends once the output has been this quiet (-120 dBFS) for this long: longer than
// the longest pre-delay, so a room that has not started yet is not taken for silence.
constexpr float silence_level = 1.0e-6f;
constexpr double silence_seconds = 0.5;

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin,
                                 const juce::AudioBuffer<float>& input,
                                 double rate,
                                 const RenderOptions& options)
{
    const auto block_size = options.block_size;
    juce::MidiBuffer midi;
    plugin.prepareToPlay (rate, block_size);

    const auto reported_tail = plugin.getTailLengthSeconds();
    const bool ring_out = !options.tail_seconds && !(reported_tail > 0.0);
    const double tail = options.tail_seconds.value_or (ring_out ? longest_tail_seconds (rate) : reported_tail);
    auto total = input.getNumSamples() + (int)std::round (tail * rate);
    juce::AudioBuffer<float> output (2, total);
    juce::AudioBuffer<float> block (2, block_size);
    const auto silence_needed = (int)std::round (silence_seconds * rate);
    int silent_run = 0;

    ProgressBar progress (!options.quiet && total > (int)(5.0 * rate));
    for (int start = 0; start < total; start += block_size)
    {
        const auto count = juce::jmin (block_size, total - start);
        block.setSize (2, count, false, false, true);
        block.clear();
        const auto from_input = juce::jlimit (0, count, input.getNumSamples() - start);
        for (int channel = 0; channel < 2; ++channel)
            if (from_input > 0)
                block.copyFrom (channel, 0, input, channel, start, from_input);

        plugin.processBlock (block, midi);
        midi.clear();

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, count);
        progress.show ((double)(start + count) / total);

        if (ring_out && start >= input.getNumSamples())
        {
            const auto loudest = juce::jmax (block.getMagnitude (0, 0, count), block.getMagnitude (1, 0, count));
            silent_run = loudest < silence_level ? silent_run + count : 0;
            if (silent_run >= silence_needed)
            {
                total = start + count;
                break;
            }
        }
    }

    progress.finish();
    plugin.releaseResources();
    output.setSize (2, total, true, false, false);
    return output;
}

// The tool's own file, links resolved, as the kernel knows it (JUCE works it out from argv[0],
// which is a bare name when the tool is found on PATH): run as /bin/loftmere-render on a
// merged-/usr system it still looks for its plug-ins under /usr.
juce::File tool_file()
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical ("/proc/self/exe", error);
    if (error)
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return juce::File (juce::String (resolved.string()));
}

int run (const RenderOptions& options)
{
    double file_rate = 0.0;
    const auto input = read_input (options.input, file_rate);
    const auto rate = options.sample_rate.value_or (file_rate);
    const auto audio = resampled (input, file_rate, rate);

    const auto format = options.format == "lv2" ? host::Format::lv2 : host::Format::vst3;
    host::PluginHost plugin_host;
    juce::String error;
    const auto location = options.plugin ? options.plugin : find_plugin (format, tool_file());
    if (!location)
    {
        juce::StringArray places;
        for (const auto& candidate : plugin_candidates (format, tool_file()))
            places.add (candidate.getFullPathName());
        throw RenderError{juce::String ("cannot find the LOFTMERE ") + host::format_name (format) +
                          " plug-in; looked in " + places.joinIntoString (", ") + ". Give its location with --plugin"};
    }
    auto plugin = plugin_host.load (format, *location, rate, options.block_size, error);
    if (plugin == nullptr)
        throw RenderError{error};
    if (!options.quiet)
        std::cerr << "Rendering through " << location->getFullPathName() << std::endl;

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    if (!plugin->setBusesLayout (stereo))
        throw RenderError{"the plug-in refused a stereo layout"};
    plugin->setNonRealtime (true);

    if (options.state || options.preset)
        if (!host::write_plugin_state (*plugin, format, read_start_state (options)))
            throw RenderError{"the plug-in did not take the state"};
    if (options.microphone)
        choose_microphone (*plugin, format, *options.microphone);
    apply_settings (*plugin, options.settings);

    const auto output = render (*plugin, audio, rate, options);
    write_output (options.output, output, rate, options.bit_depth);

    if (options.save_state)
    {
        const auto block = host::read_plugin_state (*plugin, format);
        if (block.isEmpty() || !options.save_state->replaceWithData (block.getData(), block.getSize()))
            throw RenderError{"cannot save the state to " + options.save_state->getFullPathName()};
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_initialiser;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parse_render_options (arguments, error);
    if (!options)
    {
        std::cerr << "loftmere-render: " << error << "\n";
        return 1;
    }
    if (options->help)
    {
        std::cout << render_usage();
        return 0;
    }

    try
    {
        return run (*options);
    }
    catch (const RenderError& failure)
    {
        std::cerr << "loftmere-render: " << failure.message << "\n";
        return 1;
    }
}
