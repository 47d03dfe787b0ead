#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// LOFTMERE's own headless host: loads the BUILT plug-in binaries through JUCE's VST3 and LV2
// hosting, exactly as a DAW does. Used by the render tool and the tests; it never links the
// processor itself. Message thread only (create one juce::ScopedJuceInitialiser_GUI first).
namespace host
{
enum class Format
{
    vst3,
    lv2
};

const char* format_name (Format format);

// The LV2 URI the plug-in is published under.
juce::String lv2_uri();

// The folder name of the plug-in's bundle in a format, wherever it is installed.
juce::String bundle_name (Format format);

// Where the build put the plug-in of a format: the .vst3 bundle or the .lv2 bundle folder.
juce::File built_plugin (Format format);

class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    // Loads the plug-in at `location` (a .vst3 bundle, or an .lv2 bundle folder, or an LV2 URI
    // of a bundle installed where LV2 hosts look). On failure returns null and says why.
    std::unique_ptr<juce::AudioPluginInstance> load (Format format,
                                                     const juce::File& location,
                                                     double sample_rate,
                                                     int block_size,
                                                     juce::String& error);

    std::unique_ptr<juce::AudioPluginInstance> load_built (Format format, double sample_rate, int block_size, juce::String& error)
    {
        return load (format, built_plugin (format), sample_rate, block_size, error);
    }

    // The description the host reads for the plug-in at `location`, without instantiating it.
    std::unique_ptr<juce::PluginDescription> describe (Format format, const juce::File& location, juce::String& error);

private:
    juce::AudioPluginFormat& format_for (Format format);

    juce::VST3PluginFormat vst3_format;
    std::unique_ptr<juce::LV2PluginFormat> lv2_format;
};

// A parameter of a hosted instance by the ID (which is also the name) LOFTMERE gives it.
juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& instance, const juce::String& id);

// The plug-in's own state block (what its getStateInformation writes), read from or written to
// a hosted instance. Each format wraps that block in an envelope of its own; these take it out
// and put it back. Writing returns false when the instance's format keeps no such envelope.
juce::MemoryBlock read_plugin_state (juce::AudioPluginInstance& instance, Format format);
bool write_plugin_state (juce::AudioPluginInstance& instance, Format format, const juce::MemoryBlock& plugin_state);
} // namespace host
