/*
 * Shows one of three rooms, or the user's own response, and marks what plays. The four tabs form
 * one radio group; a click on one reaches show_room(), which switches the plan or panel, the
 * picture and the lit tab together. What is shown and what plays are separate states:
 * show_playing() changes the lamps and the words without touching the tabs. paint() draws what
 * lies beneath the child components, whose places are set in resized().
 */
#include "Room.h"
#include "EmbeddedImage.h"
#include "Palette.h"
#include "PlayingText.h"

#include "BinaryData.h"

namespace
{
constexpr int mics_radio_group = 2;
constexpr int rooms_radio_group = 1;

// The background's caption under the photo gives way to the YOUR ROOM tab: the rows from the
// tab's top to the room's bottom, right of ROOM 3, are drawn again from the plain brushed body
// lying `clean_rows_below` rows further down, and what plays is written beside the tab.
constexpr int row_top = 159;
constexpr int row_left = 314;
constexpr int clean_rows_below = 15;
constexpr int rail_y = 169;
constexpr int photo_right = 631;

template <size_t N, size_t... I>
std::array<StateButton, N> make_mics (const ScaledImage& picture, std::index_sequence<I...>)
{
    // A JUCE component can't be copied, so each array element is built in place. The index is used
    // just to repeat the expression N times.
    return {{((void)I, StateButton (picture, true))...}};
}
} // namespace

template <int N>
Room::RoomPlan<N>::RoomPlan (ScaledImage plan)
    : plan_image (std::move (plan)),
      mics (make_mics<(size_t)N> (EMBEDDED_PICTURE (microphone), std::make_index_sequence<(size_t)N>()))
{
    for (auto& mic : mics)
    {
        addAndMakeVisible (mic);
        // JUCE applies a radio group among children of one parent, so lighting a microphone here
        // leaves those on the other plans lit. deactivate_all_mics() is the way to clear them.
        mic.setRadioGroupId (mics_radio_group, juce::sendNotification);
    }
}

template <int N> void Room::RoomPlan<N>::paint (juce::Graphics& g) { plan_image.draw_at (g, 0, 0); }

template <int N> void Room::RoomPlan<N>::deactivate_all_mics()
{
    for (auto& mic : mics)
        if (mic.getToggleState())
            mic.setToggleState (false, juce::dontSendNotification);
}

template <int N> void Room::RoomPlan<N>::place_mics (const std::array<juce::Point<int>, (size_t)N>& corners)
{
    // Corners are in the plan's own pixels. Their order is the microphones' order, which the
    // constructor also uses for names, so swapping two corners moves the names with them.
    for (size_t b = 0; b < corners.size(); ++b)
        mics[b].setBounds (corners[b].x, corners[b].y, mic_width, mic_height);
}

// The template's members are defined in this file, so the sizes that other files use have to be
// instantiated here.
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
    : room1_button (EMBEDDED_PICTURE (Room1_button), false), room2_button (EMBEDDED_PICTURE (Room2_button), false),
      room3_button (EMBEDDED_PICTURE (Room3_button), false), plan1 (EMBEDDED_PICTURE (Room1_plan)),
      plan2 (EMBEDDED_PICTURE (Room2_plan)), plan3 (EMBEDDED_PICTURE (Room3_plan)),
      // Each room's picture is stored under another room's number.
      room1_photo (EMBEDDED_PICTURE (Room3_image)), room2_photo (EMBEDDED_PICTURE (Room1_image)),
      room3_photo (EMBEDDED_PICTURE (Room2_image)), current_photo (room1_photo), glint (EMBEDDED_PICTURE (Glint)),
      backdrop (EMBEDDED_PICTURE (background))
{
    for (auto* button : {&room1_button, &room2_button, &room3_button})
        addAndMakeVisible (button);
    addAndMakeVisible (own_tab);
    // Added hidden: no plan appears until show_room() is called, although shown starts at 1.
    for (auto* plan : std::initializer_list<juce::Component*>{&plan1, &plan2, &plan3})
        addChildComponent (plan);
    addChildComponent (own_panel);
    addChildComponent (response_picture);

    int number = 1;
    // The casts give the list one element type, as the own tab is a different class from the room
    // buttons. The order sets the numbers, and the fourth has to match own_room.
    for (juce::Button* button : {(juce::Button*)&room1_button,
                                 (juce::Button*)&room2_button,
                                 (juce::Button*)&room3_button,
                                 (juce::Button*)&own_tab})
    {
        button->setRadioGroupId (rooms_radio_group, juce::sendNotification);
        button->setClickingTogglesState (true);
        // The tab switched off by another reports a click too: only the one switched on counts.
        button->onClick = [this, button, number]
        {
            // show_room() sets the toggle state without notification, so this does not call itself
            // again.
            if (button->getToggleState())
                show_room (number);
        };
        ++number;
    }
    own_tab.setTooltip ("Your own room: a response file you load");

    // Names for tooltips and screen readers.
    int room_number = 1;
    for (auto* button : {&room1_button, &room2_button, &room3_button})
    {
        button->setTitle ("Room " + juce::String (room_number));
        button->setDescription ("Shows the floor plan of room " + juce::String (room_number) +
                                "; a microphone on it chooses what plays");
        ++room_number;
    }
    own_tab.setTitle ("Your room");
    own_tab.setDescription ("Shows your own room: a response file you load");
    own_panel.load_button.setTitle ("Load a response file");
    own_panel.play_button.setTitle ("Play your own response");
    // Generic because the plans' arrays differ in size, 9 or 5 microphones.
    auto name_microphones = [] (auto& mics, int room)
    {
        for (size_t b = 0; b < mics.size(); ++b)
        {
            // Microphones are numbered across all rooms, so the place on this plan is added to the
            // room's first index.
            const auto index = Microphones::first_index_of_room (room) + (int) b;
            mics[b].setTooltip (playing_text::of_microphone (index));
            mics[b].setTitle ("Room " + juce::String (room) + " microphone " + playing_text::microphone_name (index));
            mics[b].setDescription ("Plays room " + juce::String (room) + " as heard from this position");
        }
    };
    name_microphones (plan1.mics, 1);
    name_microphones (plan2.mics, 2);
    name_microphones (plan3.mics, 3);
}

void Room::show_playing (int room_number, const juce::String& text)
{
    // Skips the repaint when nothing has changed, so repeated calls cost little.
    if (room_number == playing && text == playing_words)
        return;
    playing = room_number;
    playing_words = text;
    repaint();
}

juce::Point<float> Room::room_lamp_centre (int room_number) const
{
    // Follows the button's current bounds, so it is meaningful only after resized(). Numbers other
    // than 1 and 2 give room 3's lamp.
    const auto& button = room_number == 1 ? room1_button : room_number == 2 ? room2_button : room3_button;
    return {(float) button.getRight() + 6.0f, (float) button.getBounds().getCentreY()};
}

void Room::show_room (int room_number)
{
    shown = room_number;
    plan1.setVisible (room_number == 1);
    plan2.setVisible (room_number == 2);
    plan3.setVisible (room_number == 3);
    own_panel.setVisible (room_number == own_room);
    response_picture.setVisible (room_number == own_room);
    // The own room has no photo; response_picture, a child at the same place, covers that area
    // instead.
    current_photo = room_number == 1   ? room1_photo
                    : room_number == 2 ? room2_photo
                    : room_number == 3 ? room3_photo
                                       : ScaledImage();
    auto& tab = room_number == 1   ? (juce::Button&)room1_button
                : room_number == 2 ? (juce::Button&)room2_button
                : room_number == 3 ? (juce::Button&)room3_button
                                   : (juce::Button&)own_tab;
    // Needed when the call comes from code and not from a click. The radio group switches the
    // other tabs off, also without running their reactions.
    tab.setToggleState (true, juce::dontSendNotification);
    repaint();
}

void Room::show_own_response_plays (bool plays) { own_tab.set_lamp (plays); }

void Room::paint (juce::Graphics& g)
{
    if (current_photo.isValid())
        current_photo.draw_at (g, 336, 0);
    glint.draw_at (g, 11, 0);
    // Covers what was drawn before it in that row, so it has to come after the photo and the
    // glint. The lamps follow, so the rail can't cross one.
    paint_own_tab_row (g);
    paint_room_lamps (g);
}

void Room::paint_room_lamps (juce::Graphics& g)
{
    // A small light on the rail beside each room button, lit for the room that plays.
    for (int room_number = 1; room_number <= 3; ++room_number)
    {
        // The light is 4 pixels wide, its dark rim 6 and the glow of a lit one 8, painted from the
        // outside in. When the own room plays, none of the three is lit.
        const auto light = juce::Rectangle<float> (4.0f, 4.0f).withCentre (room_lamp_centre (room_number));
        g.setColour (Palette::bevel_dark);
        g.fillEllipse (light.expanded (1.0f));
        if (playing == room_number)
        {
            g.setColour (Palette::accent_bright.withAlpha (0.35f));
            g.fillEllipse (light.expanded (2.0f));
            g.setColour (Palette::accent_bright);
        }
        else
        {
            g.setColour (juce::Colour (62, 62, 67));
        }
        g.fillEllipse (light);
    }
}

void Room::paint_playing (juce::Graphics& g, juce::Rectangle<float> space)
{
    // "PLAYING" in the legend's grey, then what plays, right-aligned under the photo.
    const auto words_font = key_look::label_font (12.0f, false);
    const auto legend_font = key_look::label_font (10.0f, true).withExtraKerningFactor (0.16f);
    const juce::String legend ("PLAYING");
    const auto legend_width = legend_font.getStringWidthFloat (legend) + 8.0f;
    const auto words_space = space.withTrimmedLeft (legend_width);
    // Limited to the space left beside the legend, so long words can't push the legend out to the
    // left. Words that don't fit are squeezed to 85 % at most before they are shortened.
    const auto words_width = juce::jmin (words_space.getWidth(), words_font.getStringWidthFloat (playing_words) + 2.0f);

    g.setFont (words_font);
    g.setColour (juce::Colour (214, 214, 220));
    g.drawFittedText (playing_words, words_space.toNearestInt(), juce::Justification::centredRight, 1, 0.85f);

    g.setFont (legend_font);
    g.setColour (Palette::legend_text);
    // The legend sits directly left of the words and moves with their length. In a space from 410
    // to 631, words 100 wide start at 531, and a legend 70 wide including its gap starts at 461.
    g.drawText (legend,
                space.withRight (space.getRight() - words_width).withLeft (space.getRight() - words_width - legend_width),
                juce::Justification::centredLeft,
                false);
}

void Room::paint_own_tab_row (juce::Graphics& g)
{
    // Clean body over the background's caption, taken from the window's own pixels.
    const auto origin = getPosition();
    const juce::Rectangle<int> row (row_left, row_top, getWidth() - row_left, getHeight() - row_top);
    // The row is in this component's coordinates and the backdrop in its parent's, hence the shift
    // by the position. With the room at (0, 100), the row at y 159 is copied from y 274.
    const auto source = row.translated (origin.x, origin.y + clean_rows_below);
    // If the source would reach past the background, the row is left as it is.
    if (backdrop.getBounds().contains (source))
        backdrop.draw (g, row, source);

    // The rail runs on from ROOM 3 to the tab, which sits in a socket like theirs.
    const auto tab = own_tab.getBounds().toFloat();
    g.setColour (Palette::hairline);
    // Starts 8 pixels left of the redrawn row and ends at the tab: from 306 to 338, 32 pixels.
    g.fillRect ((float)row_left - 8.0f, (float)rail_y, tab.getX() - (float)row_left + 8.0f, 1.0f);
    key_look::paint_socket (g, tab);

    // What plays, beside the tab.
    const juce::Rectangle<float> space (
        tab.getRight() + 8.0f, tab.getY() - 3.0f, (float)photo_right - tab.getRight() - 8.0f, tab.getHeight() + 6.0f);
    paint_playing (g, space);
}

void Room::resized()
{
    // Room 1's picture sets the size of all three buttons, so the other two pictures need the same
    // dimensions.
    const auto down_width = room1_button.getDownImage().getWidth();
    const auto down_height = room1_button.getDownImage().getHeight();
    const auto y = getHeight() - down_height / 2;
    int x_positions[]{0, 137, 274};
    int i = 0;
    for (auto* button : {&room1_button, &room2_button, &room3_button})
        button->setBounds (x_positions[i++], y, down_width, down_height / 2);

    for (auto* plan : std::initializer_list<juce::Component*>{&plan1, &plan2, &plan3})
        plan->setBounds (11, 0, plan1.plan_image.getWidth(), plan1.plan_image.getHeight());

    own_tab.setBounds (own_tab_x, y, own_tab_width, down_height / 2);
    // Copies the plan's bounds, so it has to come after the plans are placed.
    own_panel.setBounds (plan1.getBounds());
    // A new width here also makes the response picture work out its sketch again.
    response_picture.setBounds (336, 0, room1_photo.getWidth(), room1_photo.getHeight());
}
