#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What one run of loftmere-render was asked to do, read from its command line.
struct RenderOptions
{
    struct Setting
    {
        juce::String id;
        float value = 0.0f;
    };

    juce::File input;
    juce::File output;
    juce::String format = "vst3";
    std::optional<juce::File> plugin;
    std::vector<Setting> settings;
    std::optional<juce::File> state;
    std::optional<juce::File> preset;
    std::optional<juce::File> save_state;
    std::optional<int> microphone;
    std::optional<juce::File> response; // the user's own response file to play
    std::optional<double> sample_rate;
    int block_size = 512;
    std::optional<double> tail_seconds; // unset: the plug-in's own tail
    int bit_depth = 24;
    bool quiet = false;
    bool help = false;
};

// Reads the arguments (without the program name). On a mistake returns nothing and sets
// `error` to a message that names the offending argument.
std::optional<RenderOptions> parse_render_options (const juce::StringArray& arguments, juce::String& error);

juce::String render_usage();
