#include "Key.h"
#include "Palette.h"

namespace key_look
{
namespace
{
// The typeface of the artwork's lettering with `style`, if the system has it.
juce::String artwork_style_or_empty (const char* style)
{
    static const auto styles = juce::Font::findAllTypefaceStyles ("DejaVu Sans");
    return styles.contains (style) ? juce::String (style) : juce::String();
}
} // namespace

juce::Font label_font (float height, bool bold)
{
    const auto style = artwork_style_or_empty (bold ? "Condensed Bold" : "Condensed");
    if (style.isNotEmpty())
        return juce::Font ("DejaVu Sans", style, height);
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

void paint_key (juce::Graphics& g, juce::Rectangle<float> key, const juce::String& text, bool lit)
{
    const auto face = key.reduced (0.5f);
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (
            juce::Colour (58, 9, 4), 0.0f, face.getY(), juce::Colour (30, 4, 2), 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face, 2.0f);
        g.setColour (Palette::accent);
        g.drawRoundedRectangle (face, 2.0f, 1.0f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (
            juce::Colour (34, 34, 37), 0.0f, face.getY(), juce::Colour (18, 18, 20), 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face, 2.0f);
        g.setColour (juce::Colour (62, 62, 67));
        g.drawRoundedRectangle (face, 2.0f, 1.0f);
    }

    g.setFont (label_font (10.0f));
    g.setColour (lit ? Palette::accent_bright : juce::Colour (140, 140, 146));
    g.drawFittedText (text, key.reduced (3.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
}

void paint_socket (juce::Graphics& g, juce::Rectangle<float> key)
{
    g.setColour (Palette::bevel_light.withAlpha (0.7f));
    g.fillRoundedRectangle (key.expanded (1.0f).translated (0.0f, 1.0f), 3.0f);
    g.setColour (Palette::bevel_dark);
    g.fillRoundedRectangle (key.expanded (1.0f), 3.0f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (key, 2.0f);
}
} // namespace key_look

KeyButton::KeyButton (const juce::String& text, bool with_lamp) : juce::Button (text), has_lamp (with_lamp) {}

void KeyButton::set_lamp (bool on)
{
    if (lamp == on)
        return;
    lamp = on;
    repaint();
}

void KeyButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // A key with nothing to do now is dimmed.
    if (!isEnabled())
        g.beginTransparencyLayer (0.4f);
    paint_face (g, getToggleState() || down);
    if (!isEnabled())
        g.endTransparencyLayer();
}

void KeyButton::paint_face (juce::Graphics& g, bool lit)
{
    auto key = getLocalBounds().toFloat();
    if (!has_lamp)
    {
        key_look::paint_key (g, key, getButtonText(), lit);
        return;
    }

    // The lamp sits in the key's left end; the text is centred in the rest.
    key_look::paint_key (g, key, {}, lit);
    const juce::Rectangle<float> light (key.getX() + 4.0f, key.getCentreY() - 1.5f, 3.0f, 3.0f);
    if (lamp)
    {
        g.setColour (Palette::accent_bright.withAlpha (0.35f));
        g.fillEllipse (light.expanded (1.5f));
        g.setColour (Palette::accent_bright);
    }
    else
    {
        g.setColour (lit ? Palette::accent_dim : juce::Colour (62, 62, 67));
    }
    g.fillEllipse (light);

    g.setFont (key_look::label_font (10.0f));
    g.setColour (lit ? Palette::accent_bright : juce::Colour (140, 140, 146));
    g.drawFittedText (getButtonText(),
                      key.withTrimmedLeft (light.getRight() - key.getX() + 1.0f).reduced (2.0f, 0.0f).toNearestInt(),
                      juce::Justification::centred,
                      1,
                      0.8f);
}
