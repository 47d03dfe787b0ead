#pragma once

#include "Key.h"
#include "OwnRoomPanel.h"
#include "ResponsePicture.h"
#include "ScaledImage.h"
#include "StateButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The room selector: three room buttons, the floor plan of the room on show with one
// microphone button per recorded position, and a picture of the room; a fourth tab, YOUR ROOM,
// shows the user's own response instead (its panel where a plan stands, its picture where a
// photo does). Choosing a tab only changes what is shown; the microphone buttons' and the
// panel's reactions are installed by the editor. Message thread only.
class Room : public juce::Component
{
public:
    // A floor plan with its N microphone buttons, which form one radio group.
    template <int N> class RoomPlan : public juce::Component
    {
    public:
        explicit RoomPlan (ScaledImage plan);
        void paint (juce::Graphics&) override;

        // Switches every lit microphone off without running its reaction.
        void deactivate_all_mics();

        ScaledImage plan_image;
        std::array<StateButton, (size_t)N> mics;

    protected:
        // Places the microphone buttons, given as the top-left corners of 16 x 20 buttons.
        void place_mics (const std::array<juce::Point<int>, (size_t)N>& corners);
    };

    class RoomPlan1 : public RoomPlan<9>
    {
    public:
        using RoomPlan<9>::RoomPlan;
        void resized() override;
    };

    class RoomPlan2 : public RoomPlan<9>
    {
    public:
        using RoomPlan<9>::RoomPlan;
        void resized() override;
    };

    class RoomPlan3 : public RoomPlan<5>
    {
    public:
        using RoomPlan<5>::RoomPlan;
        void resized() override;
    };

    Room();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows room 1, 2 or 3 (its plan and its picture) or, for `own_room`, the user's own
    // response, and lights that tab.
    void show_room (int room_number);
    int shown_room() const noexcept { return shown; }
    static constexpr int own_room = 4;

    // Lights the YOUR ROOM tab's lamp while the user's own response plays.
    void show_own_response_plays (bool plays);

    // Says what plays, whichever tab is shown: the lamp beside room 1, 2 or 3 (none for the
    // own room, whose tab has a lamp of its own) and the words under the photo, such as
    // "Room 2 · Ledge 1".
    void show_playing (int room_number, const juce::String& text);
    int playing_room() const noexcept { return playing; }
    const juce::String& playing_text() const noexcept { return playing_words; }
    // The centre of the lamp beside room button 1, 2 or 3.
    juce::Point<float> room_lamp_centre (int room_number) const;

    static constexpr int mic_width = 16;
    static constexpr int mic_height = 20;

    StateButton room1_button;
    StateButton room2_button;
    StateButton room3_button;
    KeyButton own_tab{"YOUR ROOM", true};
    RoomPlan1 plan1;
    RoomPlan2 plan2;
    RoomPlan3 plan3;
    ScaledImage room1_photo;
    ScaledImage room2_photo;
    ScaledImage room3_photo;
    ScaledImage current_photo;
    ScaledImage glint;
    OwnRoomPanel own_panel;
    ResponsePicture response_picture;

    // Where the YOUR ROOM tab sits, in the row of the room buttons under the photo.
    static constexpr int own_tab_x = 338;
    static constexpr int own_tab_width = 64;

private:
    void paint_own_tab_row (juce::Graphics&);
    void paint_room_lamps (juce::Graphics&);
    void paint_playing (juce::Graphics&, juce::Rectangle<float> space);

    // The window's background: the YOUR ROOM tab's row is drawn over it from its own pixels.
    ScaledImage backdrop;
    int shown = 1;
    int playing = 0;
    juce::String playing_words;
};
