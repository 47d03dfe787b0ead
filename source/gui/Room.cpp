#include "Room.h"
#include "EmbeddedImage.h"

#include "BinaryData.h"

namespace
{
constexpr int mics_radio_group = 2;
constexpr int rooms_radio_group = 1;

template <size_t N, size_t... I>
std::array<StateButton, N> make_mics (const juce::Image& picture, std::index_sequence<I...>)
{
    return {{((void)I, StateButton (picture, true))...}};
}
} // namespace

template <int N>
Room::RoomPlan<N>::RoomPlan (juce::Image plan)
    : plan_image (std::move (plan)),
      mics (make_mics<(size_t) N> (embedded_image (BinaryData::microphone_png, BinaryData::microphone_pngSize),
                          std::make_index_sequence<(size_t) N>()))
{
    for (auto& mic : mics)
    {
        addAndMakeVisible (mic);
        mic.setRadioGroupId (mics_radio_group, juce::sendNotification);
    }
}

template <int N> void Room::RoomPlan<N>::paint (juce::Graphics& g) { g.drawImageAt (plan_image, 0, 0, false); }

template <int N> void Room::RoomPlan<N>::deactivate_all_mics()
{
    for (auto& mic : mics)
        if (mic.getToggleState())
            mic.setToggleState (false, juce::dontSendNotification);
}

template <int N> void Room::RoomPlan<N>::place_mics (const std::array<juce::Point<int>, (size_t) N>& corners)
{
    for (size_t b = 0; b < corners.size(); ++b)
        mics[b].setBounds (corners[b].x, corners[b].y, mic_width, mic_height);
}

template class Room::RoomPlan<9>;
template class Room::RoomPlan<5>;

void Room::RoomPlan1::resized()
{
    place_mics ({{{96, 15}, {137, 15}, {174, 15}, {106, 51}, {166, 51}, {137, 69}, {106, 86}, {166, 86}, {137, 114}}});
}

void Room::RoomPlan2::resized()
{
    place_mics ({{{115, 30}, {85, 56}, {145, 56}, {115, 74}, {145, 74}, {192, 81}, {85, 92}, {145, 92}, {115, 116}}});
}

void Room::RoomPlan3::resized() { place_mics ({{{114, 64}, {169, 60}, {114, 87}, {114, 109}, {169, 109}}}); }

Room::Room()
    : room1_button (embedded_image (BinaryData::Room1_button_png, BinaryData::Room1_button_pngSize), false),
      room2_button (embedded_image (BinaryData::Room2_button_png, BinaryData::Room2_button_pngSize), false),
      room3_button (embedded_image (BinaryData::Room3_button_png, BinaryData::Room3_button_pngSize), false),
      plan1 (embedded_image (BinaryData::Room1_plan_png, BinaryData::Room1_plan_pngSize)),
      plan2 (embedded_image (BinaryData::Room2_plan_png, BinaryData::Room2_plan_pngSize)),
      plan3 (embedded_image (BinaryData::Room3_plan_png, BinaryData::Room3_plan_pngSize)),
      // Each room's picture is stored under another room's number.
      room1_photo (embedded_image (BinaryData::Room3_image_png, BinaryData::Room3_image_pngSize)),
      room2_photo (embedded_image (BinaryData::Room1_image_png, BinaryData::Room1_image_pngSize)),
      room3_photo (embedded_image (BinaryData::Room2_image_png, BinaryData::Room2_image_pngSize)), current_photo (room1_photo),
      glint (embedded_image (BinaryData::Glint_png, BinaryData::Glint_pngSize))
{
    for (auto* button : {&room1_button, &room2_button, &room3_button})
        addAndMakeVisible (button);
    for (auto* plan : std::initializer_list<juce::Component*>{&plan1, &plan2, &plan3})
        addChildComponent (plan);

    int number = 1;
    for (auto* button : {&room1_button, &room2_button, &room3_button})
    {
        button->setRadioGroupId (rooms_radio_group, juce::sendNotification);
        button->onClick = [this, number] { show_room (number); };
        ++number;
    }
}

void Room::show_room (int room_number)
{
    plan1.setVisible (room_number == 1);
    plan2.setVisible (room_number == 2);
    plan3.setVisible (room_number == 3);
    current_photo = room_number == 1 ? room1_photo : room_number == 2 ? room2_photo : room3_photo;
    repaint();
}

void Room::paint (juce::Graphics& g)
{
    g.drawImageAt (current_photo, 336, 0, false);
    g.drawImageAt (glint, 11, 0, false);
}

void Room::resized()
{
    const auto down_width = room1_button.getDownImage().getWidth();
    const auto down_height = room1_button.getDownImage().getHeight();
    const auto y = getHeight() - down_height / 2;
    int x_positions[]{0, 137, 274};
    int i = 0;
    for (auto* button : {&room1_button, &room2_button, &room3_button})
        button->setBounds (x_positions[i++], y, down_width, down_height / 2);

    for (auto* plan : std::initializer_list<juce::Component*>{&plan1, &plan2, &plan3})
        plan->setBounds (11, 0, plan1.plan_image.getWidth(), plan1.plan_image.getHeight());
}
