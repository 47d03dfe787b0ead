#pragma once

#include <juce_core/juce_core.h>

// The committed room responses and pictures in the source tree.
inline juce::File resources_folder() { return juce::File (LOFTMERE_RESOURCES_DIR); }
inline juce::File responses_folder() { return resources_folder().getChildFile ("responses"); }
inline juce::File images_folder() { return resources_folder().getChildFile ("images"); }
