#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// What one run of loftmere-soak was asked to do, read from its command line.
struct SoakOptions
{
    static constexpr double quick_seconds = 20.0;
    static constexpr std::uint64_t default_seed = 20240611;

    double seconds = 600.0;
    juce::String format = "vst3";
    std::optional<juce::File> plugin;
    int block_size = 256;
    std::uint64_t seed = default_seed;
    bool quick = false;
    bool realtime_priority = false;
    juce::StringArray held; // parameters left out of the automation
    bool help = false;
};

// Reads the arguments (without the program name). On a mistake returns nothing and sets
// `error` to a message that names the offending argument.
std::optional<SoakOptions> parse_soak_options (const juce::StringArray& arguments, juce::String& error);

juce::String soak_usage();
