#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's small keys as drawn at run time: the YOUR ROOM tab and the keys of its panel
// look like the ROOM 1–3 buttons, whose pictures tools/pictures draws the same way (a dark
// rounded key with grey lettering, lit red while on). Message thread only.
namespace key_look
{
// The lettering of the artwork: DejaVu Sans Condensed (Bold) where it is installed, the
// default sans serif elsewhere.
juce::Font label_font (float height, bool bold = true);

// A key filling `key` (its socket is the caller's), its text fitted inside.
void paint_key (juce::Graphics& g, juce::Rectangle<float> key, const juce::String& text, bool lit);

// A socket set into the panel for a key: a dark rim with a light lip below it, as the artwork
// draws under ROOM 1–3.
void paint_socket (juce::Graphics& g, juce::Rectangle<float> key);
} // namespace key_look

// A button drawn as a key: lit while its toggle state is on or while it is held down. With
// a lamp, a small light on its left says something else (the YOUR ROOM tab: that the own
// response plays).
class KeyButton : public juce::Button
{
public:
    explicit KeyButton (const juce::String& text, bool with_lamp = false);

    void set_lamp (bool on);
    bool lamp_is_on() const noexcept { return lamp; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void paint_face (juce::Graphics&, bool lit);

    bool has_lamp;
    bool lamp = false;
};
