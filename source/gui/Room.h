#pragma once

#include "StateButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The room selector: three room buttons, the floor plan of the room on show with one
// microphone button per recorded position, and a picture of the room. Choosing a room only
// changes what is shown; the microphone buttons' reactions are installed by the editor.
// Message thread only.
class Room : public juce::Component
{
public:
    // A floor plan with its N microphone buttons, which form one radio group.
    template <int N> class RoomPlan : public juce::Component
    {
    public:
        explicit RoomPlan (juce::Image plan);
        void paint (juce::Graphics&) override;

        // Switches every lit microphone off without running its reaction.
        void deactivate_all_mics();

        juce::Image plan_image;
        std::array<StateButton, (size_t) N> mics;

    protected:
        // Places the microphone buttons, given as the top-left corners of 16 x 20 buttons.
        void place_mics (const std::array<juce::Point<int>, (size_t) N>& corners);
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

    // Shows room 1, 2 or 3: its plan and its picture.
    void show_room (int room_number);

    static constexpr int mic_width = 16;
    static constexpr int mic_height = 20;

    StateButton room1_button;
    StateButton room2_button;
    StateButton room3_button;
    RoomPlan1 plan1;
    RoomPlan2 plan2;
    RoomPlan3 plan3;
    juce::Image room1_photo;
    juce::Image room2_photo;
    juce::Image room3_photo;
    juce::Image current_photo;
    juce::Image glint;
};
