#pragma once

#include "Key.h"
#include "UserResponse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What the YOUR ROOM tab shows where a floor plan stands: the loaded response's file name, its
// channels, rate and length, a note when the engine cuts it, what went wrong with a refused
// file, and the LOAD… and PLAY keys. The window installs the keys' reactions. Message thread
// only.
class OwnRoomPanel : public juce::Component, public juce::SettableTooltipClient
{
public:
    OwnRoomPanel();

    // Shows a response (null: none loaded) and whether it is what plays.
    void show (std::shared_ptr<const UserResponse> response, bool plays);
    // The seconds the engine plays of it at the host rate and Size when it is cut, else 0.
    void show_cut (double seconds);
    // A file being read; `stop_loading` takes the word back (the read was overtaken).
    void show_loading (const juce::String& file_name);
    void stop_loading();
    // Why the last file was refused (empty: it was not).
    void show_error (const juce::String& error);

    // The lines as shown, for tests.
    const juce::String& name_line() const noexcept { return name; }
    const juce::String& details_line() const noexcept { return details; }
    const juce::String& cut_line() const noexcept { return cut; }
    const juce::String& message_line() const noexcept { return message; }
    bool message_is_error() const noexcept { return message_error; }

    // "mono", "stereo" or "true stereo"; "48 kHz", "44.1 kHz"; "2.40 s".
    static juce::String channels_text (std::size_t channels);
    static juce::String rate_text (double rate);
    static juce::String seconds_text (double seconds);

    void paint (juce::Graphics&) override;
    void resized() override;

    KeyButton load_button{juce::String::fromUTF8 ("LOAD\xe2\x80\xa6")};
    KeyButton play_button{"PLAY"};

private:
    void set_message (const juce::String& text, bool is_error);

    std::shared_ptr<const UserResponse> response;
    juce::String name;
    juce::String details;
    juce::String cut;
    juce::String message;
    bool message_error = false;
};
