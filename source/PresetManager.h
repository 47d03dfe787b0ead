#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>

namespace Utilities
{
// Presets: named snapshots of the plug-in's state document, one XML file each. The factory
// presets ship with the plug-in in a folder of their own and are read-only; the user's own are
// in the preset folder. A name that matches a factory preset's (ignoring case) always means the
// factory preset: a user file of that name is neither listed, loaded, overwritten nor deleted.
// Lists, saves, loads and deletes presets and remembers which one is current.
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

    // The factory presets' folder: found beside the plug-in (see FactoryPresetFolder.h) once
    // and kept. Tests point it elsewhere; an empty File finds it again.
    static juce::File getFactoryDirectory();
    static void setFactoryDirectory (const juce::File& folder);

    // The factory presets, DEFAULT first and the others in alphabetical order.
    static juce::StringArray getFactoryPresetNames();
    // The user's own presets, a DEFAULT first and the others in alphabetical order, without the
    // files named as a factory preset.
    static juce::StringArray getUserPresetNames();
    // The factory presets, then the user's own: the order the window lists them in.
    static juce::StringArray getAllPresetNames();

    // Saves the live state under a name, with what `add_to_state` adds to it; false (nothing
    // written) for a name that is not allowed, a factory preset's name or a file that could not
    // be written.
    bool savePreset (const juce::String& name, const std::function<void (juce::ValueTree&)>& add_to_state = {});

    // Loads a preset into the live state; false (nothing changed) when the file is missing,
    // not well-formed or not a LOFTMERE preset.
    bool loadPreset (const juce::String& name);

    // Deletes one of the user's presets and forgets the current name; false, changing nothing,
    // for a factory preset's name.
    bool deletePreset (const juce::String& name);

    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (juce::String&& name);

    static bool isDefaultPreset (const juce::String& name);
    // Whether a name (ignoring case) is one of the factory presets'.
    static bool isFactoryPreset (const juce::String& name);

    // A name that stays a plain file name inside the preset folder: not empty, not "." or
    // "..", without path separators and control characters.
    static bool isAllowedName (const juce::String& name);

private:
    static juce::File preset_file (const juce::String& name);
    static juce::File file_in (const juce::File& folder, const juce::String& name);
    static juce::StringArray names_in (const juce::File& folder);

    juce::AudioProcessorValueTreeState& valueTreeState;
    mutable std::mutex name_lock;
    juce::String currentPresetName;
};
} // namespace Utilities
