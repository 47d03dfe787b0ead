#pragma once

#include "RotarySliderStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The "Save Preset" dialog: a field for a new name, or a list of the existing presets to
// overwrite. Run modally on the message thread.
class PresetWindow : public juce::AlertWindow, private juce::ComponentMovementWatcher
{
public:
    PresetWindow (const juce::StringArray& preset_names, juce::Component* centre_on);
    ~PresetWindow() override;

    // The typed name if it holds more than white space, else the chosen preset, else
    // "Unnamed preset".
    juce::String getSelectedPreset() const;

    static constexpr const char* name_field = "PresetName";
    static constexpr const char* choice_box = "PresetChoice";

private:
    void componentVisibilityChanged() override;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    RotarySliderStyle style;
};
} // namespace Gui
