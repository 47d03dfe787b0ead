// loftmere-render: renders audio files through the built LOFTMERE plug-in.

#include "AudioInput.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "ParameterIds.h"
#include "PluginHost.h"
#include "PluginLocation.h"
#include "RenderOptions.h"
#include "StateXml.h"
#include "UserResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <iostream>
#include <limits>
#include <new>

namespace
{
// Thrown by the steps of a run and caught in main, which prints the message after the tool's name
// and exits with 1. The message must therefore stand on its own, including the file concerned.
struct RenderError
{
    juce::String message;
};

// Every buffer the tool renders is indexed by int.
constexpr juce::int64 most_frames = std::numeric_limits<int>::max();

// A length in sample frames, refused when it is more than the tool renders.
int checked_length (double frames, const juce::String& what)
{
    // The negated test also refuses NaN and infinity. It must precede the cast, because converting
    // a double that does not fit an int is undefined.
    if (!(frames <= (double)most_frames))
        throw RenderError{what + " would be " + juce::String (frames, 0) +
                          " sample frames long, more than this tool renders (" + juce::String (most_frames) + ")"};
    return (int)frames;
}

InputAudio read_input (const juce::File& file)
{
    juce::String error;
    auto input = read_input_audio (file, most_frames, error);
    if (!input)
        throw RenderError{error};
    // A file cut short is still rendered; the warning goes to the error stream, whether or not the
    // run is quiet.
    if (input->warning.isNotEmpty())
        std::cerr << "loftmere-render: warning: " << input->warning << std::endl;
    return std::move (*input);
}

juce::AudioBuffer<float> resampled (juce::AudioBuffer<float> audio, double from_rate, double to_rate)
{
    // The buffer is taken by value, so with equal rates the caller's moved samples pass through
    // untouched.
    if (from_rate == to_rate)
        return audio;

    // The ratio counts input samples for each output sample: from 96000 to 48000 Hz it is 2, and
    // 1001 samples become 500, the fraction dropped.
    const auto ratio = from_rate / to_rate;
    const auto length = checked_length (std::floor (audio.getNumSamples() / ratio),
                                        "the input resampled to " + juce::String (to_rate) + " Hz");
    juce::AudioBuffer<float> result (audio.getNumChannels(), length);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        // An interpolator remembers past samples, so each channel gets a new one; a shared one
        // would carry the end of one channel into the start of the next.
        juce::WindowedSincInterpolator interpolator;
        // Given the number of samples available and a wrap of 0, the interpolator takes silence
        // past the end and does not read beyond the buffer.
        interpolator.process (
            ratio, audio.getReadPointer (channel), result.getWritePointer (channel), length, audio.getNumSamples(), 0);
    }
    return result;
}

// Far more than any state or preset the plug-in writes.
constexpr juce::int64 most_state_bytes = 16 << 20;

// Gives the binary block the plug-in loads, whichever kind of file it starts from. One of state
// and preset must be set, which run() checks before calling; the state wins if both are.
juce::MemoryBlock read_start_state (const RenderOptions& options)
{
    const auto file = options.state ? *options.state : *options.preset;
    juce::String error;
    const auto read = read_small_file (file, most_state_bytes, error);
    if (!read)
        throw RenderError{error};
    const auto& bytes = *read;

    // Read strictly: these files can hold anything.
    if (options.state)
    {
        // The parse serves only as a check: the block is returned byte for byte as the file holds
        // it.
        const auto xml = parse_state_block (bytes.getData(), bytes.getSize());
        if (xml == nullptr || !xml->hasTagName ("op"))
            throw RenderError{file.getFullPathName() + " is not a LOFTMERE state block"};
        return bytes;
    }

    const auto xml = parse_state_xml (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (xml == nullptr || !xml->hasTagName ("op"))
        throw RenderError{file.getFullPathName() + " is not a LOFTMERE preset file"};
    juce::MemoryBlock block;
    // A preset file is plain XML, so it is wrapped in the binary form that JUCE uses for states.
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void apply_settings (juce::AudioPluginInstance& plugin, const std::vector<RenderOptions::Setting>& settings)
{
    for (const auto& setting : settings)
    {
        auto* parameter = host::find_parameter (plugin, setting.id);
        const auto* entry = ParameterIds::find (setting.id.toStdString());
        // Both lookups are needed: the parameter takes the value, and the table entry gives the
        // range to scale it by.
        if (parameter == nullptr || entry == nullptr)
            throw RenderError{"the plug-in has no parameter \"" + setting.id + "\""};
        // The host interface expects 0 to 1. In a range of 20 to 220, a setting of 70 becomes 50 /
        // 200 = 0.25. Settings apply in order, so a repeated id ends with its last value.
        parameter->setValueNotifyingHost ((setting.value - entry->min) / (entry->max - entry->min));
    }
}

// Reads the plug-in's whole state, changes one attribute and writes it all back, so what was
// loaded before is kept. It must therefore come after the start state, which would overwrite the
// choice.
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

// Hands the plug-in the user's own response the way a session carries it: the state gets the
// response's copy and the word that it plays.
void play_response (juce::AudioPluginInstance& plugin, host::Format format, const UserResponse& response)
{
    const auto current = host::read_plugin_state (plugin, format);
    auto xml = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int)current.getSize());
    if (xml == nullptr)
        throw RenderError{"the plug-in gave no state to load the response into"};
    // A response already in the state is removed first, so that it ends up with just the new one.
    xml->deleteAllChildElementsWithTagName (user_response::state_type.toString());
    // The release hands the new element to the XML tree, which deletes its children.
    xml->addChildElement (user_response::to_state (response).createXml().release());
    xml->setAttribute ("own_response_plays", 1);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    if (!host::write_plugin_state (plugin, format, block))
        throw RenderError{"the plug-in did not take the response"};
}

// Chooses by the file name's extension, ignoring case, and throws for an extension it does not
// know. check_outputs calls it for that throw alone, to refuse a bad name before any work.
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
    // JUCE writes FLAC at no more than 24 bits, so a request for 32 is lowered here instead of
    // failing.
    if (bits == 32 && dynamic_cast<juce::FlacAudioFormat*> (format.get()) != nullptr)
        bits = 24;

    // Declared outside the block below so that it outlives the stream and writer, which use its
    // descriptor.
    ReplacementFile replacement (file);
    if (const auto opened = replacement.opened(); opened.failed())
        throw RenderError{"cannot write " + file.getFullPathName() + ": " + opened.getErrorMessage()};
    {
        auto stream = replacement.create_stream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int)audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            throw RenderError{"cannot write " + file.getFullPathName() + " at " + juce::String (rate) + " Hz, " +
                              juce::String (bits) + " bit"};
        // A writer that was made owns the stream, so the pointer lets go of it. When none was
        // made, the stream is still ours and the throw above deletes it.
        stream.release();
        // A failed write is kept by the stream and reported by commit(), which also sees the
        // header the writer completes as it closes.
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    if (const auto committed = replacement.commit(); committed.failed())
        throw RenderError{"cannot write " + file.getFullPathName() + ": " + committed.getErrorMessage()};
}

void save_state (const juce::File& file, const juce::MemoryBlock& block)
{
    // Checked before a replacement is begun, so an empty answer from the plug-in never replaces a
    // saved state.
    if (block.isEmpty())
        throw RenderError{"cannot save the state to " + file.getFullPathName() + ": the plug-in gave none"};
    ReplacementFile replacement (file);
    if (const auto saved = replacement.write_and_commit (block.getData(), block.getSize()); saved.failed())
        throw RenderError{"cannot save the state to " + file.getFullPathName() + ": " + saved.getErrorMessage()};
}

// Before any work is done: each file the run writes may be replaced, and none of them is a
// file the run reads (through a link or another spelling of its path) or the other file it
// writes. Saving the state over the --state it started from is allowed: that has been read.
void check_outputs (const RenderOptions& options)
{
    // Called only to refuse an unknown extension now and not after a long render; the format
    // itself is dropped.
    format_for_output (options.output);
    for (const auto& target : {std::optional (options.output), options.save_state})
        if (target)
            if (const auto check = check_output_target (*target); check.failed())
                throw RenderError{"cannot write " + target->getFullPathName() + ": " + check.getErrorMessage()};

    // An option that was not given is passed as an empty optional and cannot clash with anything.
    const auto refuse_same = [] (const juce::File& written,
                                 const char* written_what,
                                 const std::optional<juce::File>& read,
                                 const char* read_what)
    {
        if (read && is_same_file (written, *read))
            throw RenderError{juce::String (written_what) + " " + written.getFullPathName() + " is " + read_what + " " +
                              read->getFullPathName() + "; it would be overwritten"};
    };
    refuse_same (options.output, "the output file", options.input, "the input file");
    refuse_same (options.output, "the output file", options.state, "the --state file");
    refuse_same (options.output, "the output file", options.preset, "the --preset file");
    if (options.save_state)
    {
        const auto* saved = "the file to save the state to";
        refuse_same (*options.save_state, saved, options.input, "the input file");
        refuse_same (*options.save_state, saved, options.preset, "the --preset file");
        refuse_same (*options.save_state, saved, options.output, "the output file");
    }
}

// The last check on what the plug-in gave: a file of NaNs (or, at 16 and 24 bits, of silence
// where they were) is never written.
void check_finite (const juce::AudioBuffer<float>& output)
{
    if (const auto place = find_non_finite_sample (output))
        throw RenderError{"the plug-in's output is not a finite number at sample " + juce::String (place->index) +
                          " of channel " + juce::String (place->channel + 1) + "; nothing was written"};
}

// Redraws one line on the error stream by returning to its start, which keeps standard output
// free. The caller decides on visibility once, and the two methods do nothing when it is off.
class ProgressBar
{
public:
    ProgressBar (bool visible) : visible (visible) {}

    void show (double fraction)
    {
        if (!visible)
            return;
        const auto percent = juce::jlimit (0, 100, (int)(fraction * 100.0));
        // Blocks come far more often than the percentage changes, so equal values are not drawn
        // again. The initial -1 lets 0% be drawn.
        if (percent == last_percent)
            return;
        last_percent = percent;
        // The bar is 50 characters wide, one for every two percent: 37% gives 18 marks and 32
        // spaces.
        const auto filled = percent / 2;
        std::cerr << "\rrendering [" << std::string ((size_t)filled, '#') << std::string ((size_t)(50 - filled), ' ')
                  << "] " << percent << "%" << std::flush;
    }

    // Ends the redrawn line, so that the next message starts on a line of its own.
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

// Feeds the input through the plug-in block by block, then silence for the tail, and returns all
// that came out. The length is fixed beforehand from the longest tail possible, and a render that
// is ringing out may stop earlier and be trimmed. The input must have two channels at the given
// rate.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin,
                                 const juce::AudioBuffer<float>& input,
                                 double rate,
                                 const RenderOptions& options)
{
    const auto block_size = options.block_size;
    juce::MidiBuffer midi;
    plugin.prepareToPlay (rate, block_size);

    const auto reported_tail = plugin.getTailLengthSeconds();
    // Ringing out is used only when neither the user nor the plug-in gives a tail. A --tail of 0
    // counts as given, and the output is then as long as the input.
    const bool ring_out = !options.tail_seconds && !(reported_tail > 0.0);
    const double tail = options.tail_seconds.value_or (ring_out ? longest_tail_seconds (rate) : reported_tail);
    // When ringing out at 48000 Hz, the tail comes to at most 524224 + 38400 = 562624 frames. A
    // plug-in that reports an endless tail is refused here, as infinity exceeds the limit.
    auto total = checked_length ((double)input.getNumSamples() + std::round (tail * rate), "the render");
    juce::AudioBuffer<float> output (2, total);
    juce::AudioBuffer<float> block (2, block_size);
    // At 48000 Hz this is 24000 frames.
    const auto silence_needed = (int)std::round (silence_seconds * rate);
    int silent_run = 0;

    // Only a render longer than five seconds of audio shows its progress.
    ProgressBar progress (!options.quiet && total > (int)(5.0 * rate));
    for (int start = 0; start < total; start += block_size)
    {
        const auto count = juce::jmin (block_size, total - start);
        // The last block may be shorter, and the plug-in must see its true length. The final true
        // lets the buffer keep its memory when it shrinks.
        block.setSize (2, count, false, false, true);
        // The block still holds the previous output; without clearing, that would be fed back in
        // wherever the input has ended.
        block.clear();
        // With blocks of 512 and an input of 1000 samples, the block at 512 takes 488 and leaves
        // the rest silent; at 1024 the difference is -24, which becomes 0.
        const auto from_input = juce::jlimit (0, count, input.getNumSamples() - start);
        for (int channel = 0; channel < 2; ++channel)
            if (from_input > 0)
                block.copyFrom (channel, 0, input, channel, start, from_input);

        plugin.processBlock (block, midi);
        // Drops events the plug-in may have put out, which would otherwise be its input in the
        // next block.
        midi.clear();

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, count);
        progress.show ((double)(start + count) / total);

        // Counting starts with the first block that lies wholly after the input, so a quiet
        // passage in the music cannot end the render.
        if (ring_out && start >= input.getNumSamples())
        {
            const auto loudest = juce::jmax (block.getMagnitude (0, 0, count), block.getMagnitude (1, 0, count));
            // A block counts as a whole or sets the run back to 0. At 48000 Hz with blocks of 512,
            // it takes 47 quiet blocks in a row to reach 24000 frames.
            silent_run = loudest < silence_level ? silent_run + count : 0;
            if (silent_run >= silence_needed)
            {
                // The render now ends with this block, and the silence that was counted stays in
                // the output.
                total = start + count;
                break;
            }
        }
    }

    progress.finish();
    plugin.releaseResources();
    // Cuts off the part that was never rendered; the first true keeps the samples that were.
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
    // When the link cannot be read, JUCE's own answer is the best left.
    if (error)
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return juce::File (juce::String (resolved.string()));
}

// Carries out one render in an order that matters: targets are checked first, files read next,
// then the plug-in is loaded, set up and run, and results are written last. Any failure on the way
// throws, so nothing is written before the render has succeeded.
int run (RenderOptions options)
{
    const auto format = options.format == "lv2" ? host::Format::lv2 : host::Format::vst3;
    // This may be empty, which is reported only when the plug-in is to be loaded; until then,
    // problems with the user's files come first.
    const auto location = options.plugin ? options.plugin : find_plugin (format, tool_file());
    // Done before check_outputs, so that the outputs are compared with the preset file that is
    // really read, even one inside the bundle.
    if (options.preset && location)
        options.preset = preset_file (*options.preset, *location);

    check_outputs (options);
    auto input = read_input (options.input);
    const auto start_state =
        options.state || options.preset ? std::optional (read_start_state (options)) : std::nullopt;
    std::shared_ptr<const UserResponse> response;
    if (options.response)
    {
        const auto read = user_response::read_file (*options.response);
        if (read.response == nullptr)
            throw RenderError{read.error};
        response = read.response;
    }
    // Without a chosen rate the render runs at the file's own rate, and the input is not
    // resampled.
    const auto rate = options.sample_rate.value_or (input.sample_rate);
    const auto audio = resampled (std::move (input.audio), input.sample_rate, rate);

    // Declared before the plug-in it loads, so that it is destroyed after it.
    host::PluginHost plugin_host;
    juce::String error;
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
    // Both buses must be stereo because render() passes buffers of two channels. The layout is
    // settled before prepareToPlay, which render() calls.
    if (!plugin->setBusesLayout (stereo))
        throw RenderError{"the plug-in refused a stereo layout"};
    // Tells the plug-in that it may take longer than real time.
    plugin->setNonRealtime (true);

    // The order decides who wins: the start state replaces everything, the microphone and the
    // response edit that state, and the single settings come last so that they override its
    // values.
    if (start_state && !host::write_plugin_state (*plugin, format, *start_state))
        throw RenderError{"the plug-in did not take the state"};
    if (options.microphone)
        choose_microphone (*plugin, format, *options.microphone);
    if (response != nullptr)
        play_response (*plugin, format, *response);
    apply_settings (*plugin, options.settings);

    const auto output = render (*plugin, audio, rate, options);
    // Comes before write_output, so a bad render leaves an existing output file as it was.
    check_finite (output);
    write_output (options.output, output, rate, options.bit_depth);
    // The state is read after the render and saved after the audio, so if saving fails, the audio
    // file is already in place.
    if (options.save_state)
        save_state (*options.save_state, host::read_plugin_state (*plugin, format));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE's message system has to exist while a plug-in is loaded. Being declared first, it is
    // shut down last, after run() has destroyed the plug-in.
    juce::ScopedJuceInitialiser_GUI juce_initialiser;

    juce::StringArray arguments;
    // Starts at 1 to leave out the program's name.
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
        // run() gets its own copy of the options, in which it may replace the preset's name with
        // the file it found.
        return run (*options);
    }
    catch (const RenderError& failure)
    {
        std::cerr << "loftmere-render: " << failure.message << "\n";
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        // The whole input and output are held in memory, so a long file can use it up; this turns
        // that into a message and exit code 1.
        std::cerr << "loftmere-render: not enough memory to render this file\n";
        return 1;
    }
}
