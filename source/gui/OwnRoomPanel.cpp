#include "OwnRoomPanel.h"
#include "Palette.h"

namespace
{
constexpr int inset = 12;
constexpr int key_height = 14;

const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");

} // namespace

OwnRoomPanel::OwnRoomPanel()
{
    addAndMakeVisible (load_button);
    addAndMakeVisible (play_button);
    load_button.setTooltip ("Load a response file: WAV, AIFF, FLAC or Ogg Vorbis with 1, 2 or 4 channels");
    play_button.setTooltip ("Play the loaded response");
    show (nullptr, false);
}

juce::String OwnRoomPanel::channels_text (std::size_t channels)
{
    switch (channels)
    {
        case 1:
            return "mono";
        case 2:
            return "stereo";
        case 4:
            return "true stereo";
        default:
            return juce::String ((int)channels) + " channels";
    }
}

juce::String OwnRoomPanel::rate_text (double rate)
{
    // Up to three decimals of kHz, without trailing zeros: 8, 22.05, 44.1, 88.2, 11.025 kHz.
    auto text = juce::String (rate / 1000.0, 3);
    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + " kHz";
}

juce::String OwnRoomPanel::seconds_text (double seconds)
{
    return juce::String (seconds, seconds < 10.0 ? 2 : 1) + " s";
}

void OwnRoomPanel::show (std::shared_ptr<const UserResponse> shown, bool plays)
{
    if (shown != response)
        cut = {};
    response = std::move (shown);
    if (response != nullptr)
    {
        name = response->name;
        // Where it came from, on hovering; the session keeps its own copy wherever the file goes.
        setTooltip (response->path);
        details = channels_text (response->recording.channels.size()) + dot +
                  rate_text (response->recording.sample_rate) + dot + seconds_text (response->seconds());
    }
    else
    {
        name = {};
        details = {};
        setTooltip ({});
    }

    play_button.setEnabled (response != nullptr);
    play_button.setToggleState (response != nullptr && plays, juce::dontSendNotification);
    play_button.setButtonText (play_button.getToggleState() ? "PLAYING" : "PLAY");
    repaint();
}

void OwnRoomPanel::show_cut (double seconds)
{
    const auto text = response != nullptr && seconds > 0.0
                          ? "Cut at " + juce::String (seconds, 2) +
                                " s at this rate and Size: the engine plays up to 524,224 samples."
                          : juce::String();
    if (text == cut)
        return;
    cut = text;
    repaint();
}

void OwnRoomPanel::show_loading (const juce::String& file_name)
{
    set_message ("Loading " + file_name + juce::String::fromUTF8 ("\xe2\x80\xa6"), false);
}

void OwnRoomPanel::stop_loading()
{
    if (!message_error)
        set_message ({}, false);
}

void OwnRoomPanel::show_error (const juce::String& error) { set_message (error, error.isNotEmpty()); }

void OwnRoomPanel::set_message (const juce::String& text, bool is_error)
{
    if (text == message && is_error == message_error)
        return;
    message = text;
    message_error = is_error;
    repaint();
}

void OwnRoomPanel::resized()
{
    const auto y = getHeight() - inset - key_height + 2;
    load_button.setBounds (inset, y, 56, key_height);
    play_button.setBounds (inset + 64, y, 62, key_height);
}

void OwnRoomPanel::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().reduced (inset, 10);

    g.setColour (Palette::legend_text);
    g.setFont (key_look::label_font (10.0f).withExtraKerningFactor (0.12f));
    g.drawText ("YOUR OWN RESPONSE", area.removeFromTop (12), juce::Justification::centredLeft, false);
    area.removeFromTop (4);

    if (response != nullptr)
    {
        g.setColour (Palette::accent);
        g.setFont (key_look::label_font (16.0f));
        g.drawFittedText (name, area.removeFromTop (19), juce::Justification::centredLeft, 1, 0.7f);
        g.setColour (juce::Colour (175, 175, 182));
        g.setFont (key_look::label_font (12.0f, false));
        g.drawText (details, area.removeFromTop (16), juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (Palette::mark);
        g.setFont (key_look::label_font (16.0f));
        g.drawText ("No file loaded", area.removeFromTop (19), juce::Justification::centredLeft, true);
        g.setFont (key_look::label_font (12.0f, false));
        g.drawText ("WAV, AIFF, FLAC or Ogg" + dot + "1, 2 or 4 channels",
                    area.removeFromTop (16),
                    juce::Justification::centredLeft,
                    true);
    }

    if (cut.isNotEmpty())
    {
        g.setColour (Palette::legend_text);
        g.setFont (key_look::label_font (11.0f, false));
        g.drawFittedText (cut, area.removeFromTop (26), juce::Justification::topLeft, 2, 0.9f);
    }
    area.removeFromTop (4);

    if (message.isNotEmpty())
    {
        // A refused file in the window's red, marked by a bar on its left as tall as the text.
        auto box = area.withTrimmedBottom (key_height + 6).removeFromTop (40).toFloat();
        if (message_error)
            box.removeFromLeft (8.0f);
        juce::GlyphArrangement lines;
        lines.addFittedText (key_look::label_font (11.0f, false),
                             message,
                             box.getX(),
                             box.getY(),
                             box.getWidth(),
                             box.getHeight(),
                             juce::Justification::topLeft,
                             3,
                             0.9f);
        g.setColour (message_error ? Palette::accent : Palette::legend_text);
        if (message_error)
        {
            const auto text = lines.getBoundingBox (0, -1, true);
            g.fillRect (box.getX() - 8.0f, text.getY(), 2.0f, text.getHeight());
        }
        lines.draw (g);
    }

    // How else to load one, beside the keys.
    const auto keys = play_button.getBounds();
    g.setColour (Palette::mark);
    g.setFont (key_look::label_font (10.0f, false));
    g.drawText ("or drop a file on the window",
                juce::Rectangle<int> (
                    keys.getRight() + 10, keys.getY(), getWidth() - keys.getRight() - 10 - inset + 4, keys.getHeight()),
                juce::Justification::centredLeft,
                true);
}
