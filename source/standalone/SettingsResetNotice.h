#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Standalone
{
// A small window over the Standalone's main window saying that its saved settings could not
// be read and what became of them. It blocks nothing: the main window stays usable, and OK or
// the close button hides it. Message thread only.
class SettingsResetNotice : public juce::DocumentWindow
{
public:
    static constexpr const char* title = "LOFTMERE: settings reset";

    SettingsResetNotice (const juce::String& message, juce::Component& main_window);
    ~SettingsResetNotice() override;

    void closeButtonPressed() override;

private:
    class Content;
};
} // namespace Standalone
