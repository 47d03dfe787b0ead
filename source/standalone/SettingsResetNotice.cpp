/*
 * Shows a message and an OK button in a window that sizes itself to the text. The content measures
 * the wrapped message once, in its constructor, and the window takes its size from that. OK and
 * the close button both end in closeButtonPressed, which hides the window and leaves its deletion
 * to the owner.
 */
#include "SettingsResetNotice.h"

namespace Standalone
{
namespace
{
constexpr int width = 460;
constexpr int margin = 14;
constexpr int button_width = 80;
constexpr int button_height = 26;
constexpr int max_text_height = 360;
} // namespace

class SettingsResetNotice::Content : public juce::Component
{
public:
    Content (const juce::String& message, std::function<void()> dismiss)
    {
        // A read-only text field rather than a label, so the file names can be copied.
        text.setMultiLine (true, true);
        text.setReadOnly (true);
        text.setCaretVisible (false);
        text.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        text.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        text.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        // The width must be set before the text: getTextHeight measures lines wrapped at the
        // current width, here 460 - 28 = 432, the same width resized() gives the field.
        text.setSize (width - 2 * margin, max_text_height);
        text.setText (message, false);
        addAndMakeVisible (text);

        ok.onClick = std::move (dismiss);
        addAndMakeVisible (ok);

        // As tall as the wrapped message needs; a message too long for that scrolls.
        const auto text_height = juce::jmin (text.getTextHeight() + text.getTopIndent() + 2, max_text_height);
        // This sum mirrors the slices resized() cuts off, so change both together: a text height
        // of 100 gives 14 + 100 + 7 + 26 + 14 = 161.
        setSize (width, margin + text_height + margin / 2 + button_height + margin);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (margin);
        ok.setBounds (area.removeFromBottom (button_height).removeFromRight (button_width));
        area.removeFromBottom (margin / 2);
        text.setBounds (area);
    }

private:
    juce::TextEditor text;
    juce::TextButton ok { "OK" };
};

SettingsResetNotice::SettingsResetNotice (const juce::String& message, juce::Component& main_window)
    : juce::DocumentWindow (title,
                            main_window.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    setContentOwned (new Content (message, [this] { closeButtonPressed(); }), true);
    setResizable (false, false);
    centreAroundComponent (&main_window, getWidth(), getHeight());
    setVisible (true);
    toFront (false);
}

SettingsResetNotice::~SettingsResetNotice() = default;

// Hiding rather than deleting matters because OK calls this from inside its own click handler.
void SettingsResetNotice::closeButtonPressed() { setVisible (false); }
} // namespace Standalone
