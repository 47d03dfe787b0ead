#pragma once

#include "PluginHost.h"

#include <optional>

// Where loftmere-render finds the plug-in when no --plugin is given. The render tool of a
// build uses that build's plug-in; an installed tool uses the plug-in installed with it
// (<prefix>/bin/loftmere-render and <prefix>/lib/vst3, <prefix>/lib/lv2), then the folders
// hosts scan: the user's (~/.vst3, ~/.lv2), /usr/local/lib and /usr/lib.
juce::Array<juce::File> plugin_candidates (host::Format format, const juce::File& tool);

// The first candidate that exists, if any.
std::optional<juce::File> find_plugin (host::Format format, const juce::File& tool);

// What --preset names: the file itself when it exists; else, for a plain name without a
// folder ("Drum Room" or "Drum Room.preset"), the factory preset of that name (ignoring case)
// in the plug-in bundle the tool renders through. The given file when neither is there.
juce::File preset_file (const juce::File& given, const juce::File& plugin);
