#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset box. Screen readers hear it by its title ("Preset") with the chosen preset as its
// value; JUCE's own box would give them only the chosen preset's name. Message thread only.
class PresetBox : public juce::ComboBox
{
public:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        class ChosenPreset final : public juce::AccessibilityTextValueInterface
        {
        public:
            explicit ChosenPreset (juce::ComboBox& box_to_read) : box (box_to_read) {}
            bool isReadOnly() const override { return true; }
            juce::String getCurrentValueAsString() const override
            {
                return box.getText().isNotEmpty() ? box.getText() : box.getTextWhenNothingSelected();
            }
            void setValueAsString (const juce::String&) override {}

        private:
            juce::ComboBox& box;
        };

        auto show = [this] { showPopup(); };
        return std::make_unique<juce::AccessibilityHandler> (
            *this,
            juce::AccessibilityRole::comboBox,
            juce::AccessibilityActions()
                .addAction (juce::AccessibilityActionType::press, show)
                .addAction (juce::AccessibilityActionType::showMenu, show),
            juce::AccessibilityHandler::Interfaces{std::make_unique<ChosenPreset> (*this)});
    }
};
