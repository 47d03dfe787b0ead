#pragma once

#include <juce_core/juce_core.h>

// Where the factory presets that ship with LOFTMERE are. Every form carries its own copy:
//   VST3        LOFTMERE.vst3/Contents/Resources/presets  (the module is Contents/<arch>-linux/LOFTMERE.so)
//   LV2         LOFTMERE.lv2/presets                      (the module is LOFTMERE.lv2/libLOFTMERE.so)
//   Standalone  <prefix>/share/loftmere/presets           (the program is <prefix>/bin/loftmere)
// in the build tree as much as where they are installed.
namespace FactoryPresetFolder
{
inline constexpr const char* folder_name = "presets";

// The presets folder inside a VST3 or LV2 bundle folder (what a host or the render tool loads).
inline juce::File in_bundle (const juce::File& bundle)
{
    if (bundle.hasFileExtension ("vst3"))
        return bundle.getChildFile ("Contents").getChildFile ("Resources").getChildFile (folder_name);
    return bundle.getChildFile (folder_name);
}

// The folders the presets would be in for a plug-in module or program file, most fitting
// first: the bundle it sits in, if it sits in one, then share/loftmere/presets beside its bin folder.
juce::Array<juce::File> candidates_for (const juce::File& module);

// The first candidate that is a folder, looked for from the plug-in's own module (the shared
// object a host loaded, or the Standalone program), then from the running program, then in the
// build tree this binary was built in. An empty File when there is none. Any thread.
juce::File find();
} // namespace FactoryPresetFolder
