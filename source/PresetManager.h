#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>

namespace Utilities
{
// Presets: named snapshots of the plug-in's state document, one XML file each in the preset
// folder. Lists, saves, loads and deletes them and remembers which one is current.
// The file operations run on the message thread; the name accessors on any thread but the
// audio thread.
class PresetManager
{
public:
    static const juce::String presetExtension;          // "preset"
    static const juce::Identifier presetNameIdentifier; // "presetName", the state property
    static const juce::String defaultPreset;            // "DEFAULT"

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    // The preset folder: on Linux $XDG_DATA_HOME/LOFTMERE (~/.local/share/LOFTMERE), elsewhere
    // LOFTMERE in the machine's shared documents folder. Tests point it elsewhere.
    static juce::File getPresetDirectory();
    static void setPresetDirectory (const juce::File& folder);

    // Preset names, the default preset first, the others in alphabetical order.
    static juce::StringArray getAllPresetNames();

    // Saves the live state under a name, with what `add_to_state` adds to it; false (nothing
    // written) for a name that is not allowed or a file that could not be written.
    bool savePreset (const juce::String& name, const std::function<void (juce::ValueTree&)>& add_to_state = {});

    // Loads a preset into the live state; false (nothing changed) when the file is missing,
    // not well-formed or not a LOFTMERE preset.
    bool loadPreset (const juce::String& name);

    void deletePreset (const juce::String& name);

    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (juce::String&& name);

    static bool isDefaultPreset (const juce::String& name);

    // A name that stays a plain file name inside the preset folder: not empty, not "." or
    // "..", without path separators and control characters.
    static bool isAllowedName (const juce::String& name);

private:
    static juce::File preset_file (const juce::String& name);

    juce::AudioProcessorValueTreeState& valueTreeState;
    mutable std::mutex name_lock;
    juce::String currentPresetName;
};
} // namespace Utilities
