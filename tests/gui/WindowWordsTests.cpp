// What the window says and how it answers the keyboard and the mouse: the knobs' values at
// rest, their reset and the Size detent, the names screen readers and tooltips give, what
// plays, and the focus mark.

#include "FiniteParameter.h"
#include "ParameterIds.h"
#include "WindowTestSupport.h"
#include "dsp/SignalChain.h"

#include <gtest/gtest.h>

namespace
{
// Opens the editor on a real processor with stored microphone 5, acts on it through controls, host
// parameters, typed text, keys or mouse events, and compares the words it shows. Parameter changes
// and button clicks reach the window through the message loop, so the tests run that loop before
// they read; a newly chosen response also has to be waited for. Tests that read accessibility
// handlers put the editor on the desktop first. The separator below is built with fromUTF8 because
// its bytes are not plain ASCII.
const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// The id is a string_view, which need not end in a zero, so its length goes along with it. The
// pointer is dereferenced unchecked: the id has to be one the processor knows. The reference
// belongs to the processor and so outlives a reopened editor.
juce::RangedAudioParameter& parameter (OpenWindow& window, std::string_view id)
{
    return *window.processor.parameters.getParameter (juce::String (id.data(), id.size()));
}

// The position doubles as the place where the button went down, so a drag made from this event is
// measured from (40, 40). Stamped with the current time, where mouse_event would otherwise use a
// fixed one.
juce::MouseEvent click_event (juce::Component& target, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return mouse_event (target, {40.0f, 40.0f}, juce::ModifierKeys::leftButtonModifier, now, clicks);
}

// A control without a handler or a value gives "(none)", so a comparison fails with a readable
// text and no null pointer is followed.
juce::String accessible_value (juce::Component& control)
{
    auto* handler = control.getAccessibilityHandler();
    if (handler == nullptr || handler->getValueInterface() == nullptr)
        return "(none)";
    return handler->getValueInterface()->getCurrentValueAsString();
}

// Screen readers reach a window's controls only once it is on the desktop.
struct OnDesktop
{
    // Declare it after the OpenWindow: locals go in reverse order, so the editor leaves the
    // desktop before it is destroyed. It keeps a reference, so the window must not be reopened
    // while this object lives.
    explicit OnDesktop (juce::Component& window_to_show) : window (window_to_show) { window.addToDesktop (0); }
    ~OnDesktop() { window.removeFromDesktop(); }
    juce::Component& window;
};

// A short mono response file.
juce::File write_response (const juce::File& file)
{
    // 4800 samples are 0.1 s at the 48 kHz written below.
    juce::AudioBuffer<float> audio (1, 4800);
    audio.clear();
    // A decaying pattern: 0.999 to the power 4799 is about 0.008, so the end is below 1 % of the
    // start. Samples 0, 7, 14 and so on are positive, the others negative.
    for (int i = 0; i < 4800; ++i)
        audio.setSample (0, i, (float)std::pow (0.999, i) * (i % 7 == 0 ? 0.5f : -0.2f));
    // An output stream on an existing file starts at its end, so an old file would be appended to.
    file.deleteFile();
    auto stream = file.createOutputStream();
    // The writer gets a borrowed pointer here, because it takes the stream over only if it could
    // be made; otherwise the unique_ptr still deletes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
    if (writer != nullptr)
    {
        // The writer owns the stream from here on; keeping it in both would delete it twice. The
        // writer is destroyed on return, which completes the file before the caller opens it.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}
} // namespace

TEST (WindowWords, KnobsShowTheirValuesAtRestAndFollowTheirParameters)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    OnDesktop shown (editor);

    // In knob order, the same index that readouts, sliders and ParameterIds::table use: 0 input, 1
    // mix, 2 size, 3 pre-delay, 4 low cut, 5 high cut. A new knob needs an entry here, since the
    // loop runs over the readouts.
    const char* defaults[]{"0.0 dB", "25.0 %", "50.0 %", "0.0 ms", "20.0 Hz", "20000.0 Hz", "0.0 %", "0.0 dB"};
    for (size_t i = 0; i < editor.readouts.size(); ++i)
    {
        EXPECT_EQ (editor.readouts[i]->text(), juce::String (defaults[i])) << i;
        EXPECT_TRUE (editor.readouts[i]->isVisible()) << i;
        EXPECT_TRUE (editor.body.getLocalBounds().contains (editor.readouts[i]->getBounds())) << i;
    }

    // The host moves them (automation, a preset): the texts follow once the window hears of it.
    struct Case
    {
        std::string_view id;
        size_t knob;
        float normalised;
        const char* text;
    };
    // The values are normalised, 0 to 1, and the texts follow the parameter's own mapping: low cut
    // at 1.0 is its top, 300 Hz, while high cut at 0.5 is 4148.5 Hz and not half of 20000.
    for (const auto& c : {Case{ParameterIds::pre_delay, 3, 0.5f, "16.3 ms"},
                          Case{ParameterIds::high_cut, 5, 0.5f, "4148.5 Hz"},
                          Case{ParameterIds::low_cut, 4, 1.0f, "300.0 Hz"},
                          Case{ParameterIds::mix, 1, 0.25f, "25.0 %"},
                          Case{ParameterIds::input, 0, 0.0f, "-12.0 dB"},
                          Case{ParameterIds::size, 2, 1.0f, "100.0 %"}})
    {
        parameter (window, c.id).setValueNotifyingHost (c.normalised);
        deliver_queued_messages();
        EXPECT_EQ (editor.readouts[c.knob]->text(), juce::String (c.text)) << c.id;
        // Screen readers read the same words from the knob.
        EXPECT_EQ (accessible_value (*editor.sliders[c.knob]), juce::String (c.text)) << c.id;
    }
}

// Checks both ends of the link: the reset must reach the parameter as well as the knob.
TEST (WindowWords, DoubleClickResetsAKnobToItsDefault)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    for (size_t i = 0; i < editor.sliders.size(); ++i)
    {
        auto& knob = *editor.sliders[i];
        // A place given as a share of the travel suits knobs of different ranges. At 0.83 it is at
        // neither end, so knobs whose default is an end, such as high cut, have to move back too.
        knob.setValue (knob.proportionOfLengthToValue (0.83), juce::sendNotificationSync);
        knob.mouseDoubleClick (click_event (knob, 2));
        EXPECT_FLOAT_EQ ((float)knob.getValue(), ParameterIds::table[i].default_value) << i;
        // getValue is normalised, while the table holds plain units, so the value is converted
        // before the comparison.
        EXPECT_FLOAT_EQ (parameter (window, ParameterIds::table[i].id)
                             .convertFrom0to1 (parameter (window, ParameterIds::table[i].id).getValue()),
                         ParameterIds::table[i].default_value)
            << i;
    }
}

// Typed text may carry its unit or leave it out; numbers beyond the range stop at its nearest end.
TEST (WindowWords, TypedValuesSetTheirKnobsExactly)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    struct Case
    {
        size_t knob;
        const char* typed;
        const char* shown;
    };
    // The order matters: "low" is no number and must leave the knob alone, so it expects the 150.0
    // Hz of the row before it. 99999 stops at 20000 and -5 at 20.
    for (const auto& c : {Case{3, "16.3 ms", "16.3 ms"},
                          Case{5, "4148.5", "4148.5 Hz"},
                          Case{5, "99999 Hz", "20000.0 Hz"},
                          Case{4, "150", "150.0 Hz"},
                          Case{4, "low", "150.0 Hz"},
                          Case{4, "-5", "20.0 Hz"},
                          Case{0, "-6.5 dB", "-6.5 dB"},
                          Case{2, "44.4444", "44.4 %"}})
    {
        editor.readouts[c.knob]->take_typed (c.typed);
        EXPECT_EQ (editor.readouts[c.knob]->text(), juce::String (c.shown)) << c.typed;
        // The parameter has it too, as the host shows it.
        auto& typed_parameter = parameter (window, ParameterIds::table[c.knob].id);
        // The parameter's own text has no space before the unit, as in "16.3ms", so the space is
        // taken out of the expected one.
        EXPECT_EQ (typed_parameter.getCurrentValueAsText(), juce::String (c.shown).removeCharacters (" ")) << c.typed;
    }
    // The readout rounds to 44.4, but the parameter must keep the typed digits. This relies on the
    // Size row being the last to touch that parameter.
    EXPECT_NEAR (dynamic_cast<FiniteParameter&> (parameter (window, ParameterIds::size)).get(), 44.4444, 1e-4);

    // A screen reader setting the value as text is read the same way.
    OnDesktop shown (editor);
    auto* handler = editor.pre_delay_slider.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    handler->getValueInterface()->setValueAsString ("150 ms");
    EXPECT_EQ (editor.readouts[3]->text(), "150.0 ms");
}

// The detent has to give the exact constant, not a value near it, hence the plain equality on
// floats further down.
TEST (WindowWords, SizeSticksWhereTheRoomPlaysAsRecorded)
{
    OpenWindow window (5);
    auto& size = window.editor->size_slider;
    ASSERT_TRUE (size.detent().has_value());
    // size_of turns the knob's value into the length the signal chain uses, where 100 is the room
    // as recorded; the knob itself stands at about 44.4 there.
    EXPECT_NEAR (SignalChain::size_of ((float)*size.detent()), 100.0, 1e-5) << "Size " << *size.detent();

    // A drag from 40 % that comes within reach stops there, and so does the parameter.
    size.setValue (40.0, juce::sendNotificationSync);
    size.mouseDown (click_event (size, 1));
    // Ten pixels above the press. withNewPosition keeps the original mouse-down point, so the
    // slider sees a drag from (40, 40) to (40, 30).
    auto drag = click_event (size, 1).withNewPosition (juce::Point<float> (40.0f, 30.0f));
    size.mouseDrag (drag);
    size.mouseUp (drag);
    EXPECT_EQ ((float)size.getValue(), ParameterIds::size_as_recorded);
    EXPECT_EQ (dynamic_cast<FiniteParameter&> (parameter (window, ParameterIds::size)).get(),
               ParameterIds::size_as_recorded);
    EXPECT_EQ (window.editor->readouts[2]->text(), "44.4 %");
}

TEST (WindowWords, EveryControlHasANameForScreenReaders)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    OnDesktop shown (editor);
    // Sliders are held as pointers and microphones as objects, which is why the loops below add
    // them differently.
    std::vector<juce::Component*> controls{&editor.preset_box,
                                           &editor.save_button,
                                           &editor.delete_button,
                                           &editor.room.room1_button,
                                           &editor.room.room2_button,
                                           &editor.room.room3_button,
                                           &editor.room.own_tab,
                                           &editor.room.own_panel.load_button,
                                           &editor.room.own_panel.play_button};
    for (auto* knob : editor.sliders)
        controls.push_back (knob);
    for (auto& mic : editor.room.plan1.mics)
        controls.push_back (&mic);
    for (auto& mic : editor.room.plan2.mics)
        controls.push_back (&mic);
    for (auto& mic : editor.room.plan3.mics)
        controls.push_back (&mic);
    // Nine controls listed above, eight knobs and 23 microphones make 40. A control added to the
    // list changes this sum.
    ASSERT_EQ (controls.size(), 9u + 8u + 23u);

    // A set drops duplicates, so its size equals the number of controls only if all titles differ.
    // "Booth" exists in more than one room and would collide without the room's name.
    std::set<juce::String> titles;
    for (auto* control : controls)
    {
        auto* handler = control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << control->getTitle();
        EXPECT_TRUE (handler->getTitle().isNotEmpty()) << control->getTitle();
        titles.insert (handler->getTitle());
    }
    // No two alike: the microphones say their room too.
    EXPECT_EQ (titles.size(), controls.size());
    // Knobs by their parameters' names, and they can take the keyboard focus.
    for (size_t i = 0; i < editor.sliders.size(); ++i)
    {
        EXPECT_EQ (editor.sliders[i]->getTitle(),
                   juce::String (ParameterIds::table[i].id.data(), ParameterIds::table[i].id.size()));
        EXPECT_TRUE (editor.sliders[i]->getWantsKeyboardFocus());
    }
    // Index 8 counts within room 2's plan.
    EXPECT_EQ (editor.room.plan2.mics[8].getTitle(), "Room 2 microphone Ledge 1");
    // The preset box by its title, the chosen preset as its value.
    EXPECT_EQ (editor.preset_box.getAccessibilityHandler()->getTitle(), "Preset");
    // Id 0 means no selection in a ComboBox. Without notification the box changes what it shows
    // but sets off no preset loading.
    editor.preset_box.setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (accessible_value (editor.preset_box), "No preset selected");
    editor.preset_box.addItem ("Tiled Hall", 999);
    editor.preset_box.setSelectedId (999, juce::dontSendNotification);
    EXPECT_EQ (accessible_value (editor.preset_box), "Tiled Hall");
}

TEST (WindowWords, MicrophonesNameThemselvesInTooltips)
{
    OpenWindow window (5);
    auto& room = window.editor->room;
    struct Case
    {
        StateButton& mic;
        const char* name;
    };
    // The table writes " * " for the separator to stay plain ASCII, and the comparison swaps in
    // the real one. Indices start again at 0 in each plan.
    for (const auto& c : {Case{room.plan1.mics[6], "Room 1 * A"},
                          Case{room.plan1.mics[8], "Room 1 * Booth"},
                          Case{room.plan2.mics[0], "Room 2 * Ledge 2"},
                          Case{room.plan2.mics[8], "Room 2 * Ledge 1"},
                          Case{room.plan3.mics[3], "Room 3 * Booth"},
                          Case{room.plan3.mics[4], "Room 3 * D"}})
        EXPECT_EQ (c.mic.getTooltip(), juce::String (c.name).replace (" * ", dot)) << c.name;
}

// Follows two separate states, the room whose plan is on show and the room that plays. Clicking a
// room's button changes the first; choosing a microphone or loading a file changes the second.
TEST (WindowWords, TheWindowSaysWhatPlays)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    auto& room = editor.room;
    // Stored microphone 5 falls in room 1, whose plan comes first in the numbering.
    EXPECT_EQ (room.playing_text(), "Room 1" + dot + "C");
    EXPECT_EQ (room.playing_room(), 1);

    // A microphone of another room.
    click (room.room2_button);
    click (room.plan2.mics[8]);
    window.processor.wait_for_response();
    EXPECT_EQ (room.playing_text(), "Room 2" + dot + "Ledge 1");
    EXPECT_EQ (room.playing_room(), 2);

    // Another room's plan on show changes nothing of it.
    click (room.room3_button);
    EXPECT_EQ (room.shown_room(), 3);
    EXPECT_EQ (room.playing_text(), "Room 2" + dot + "Ledge 1");
    EXPECT_EQ (room.playing_room(), 2);

    // The user's own response, by its file's name; its tab's lamp, not a room's, is lit.
    const auto folder = juce::File::createTempFile ("loftmere-words");
    // createTempFile only picks an unused name, so the folder itself still has to be made.
    folder.createDirectory();
    editor.open_response_file (write_response (folder.getChildFile ("hall.wav")));
    ASSERT_TRUE (window.processor.wait_for_response());
    // The response is ready in the processor, but the window learns of it through a queued
    // message.
    deliver_queued_messages();
    EXPECT_EQ (room.playing_text(), "Your room" + dot + "hall.wav");
    EXPECT_EQ (room.playing_room(), Room::own_room);
    EXPECT_TRUE (room.own_tab.lamp_is_on());

    // Back to a room by its microphone; the own response stays loaded but no longer plays.
    click (room.room1_button);
    click (room.plan1.mics[6]);
    window.processor.wait_for_response();
    EXPECT_EQ (room.playing_text(), "Room 1" + dot + "A");
    EXPECT_EQ (room.playing_room(), 1);
    EXPECT_FALSE (room.own_tab.lamp_is_on());

    // A reopened window says the same.
    window.open();
    // Reopening destroyed the old editor, so the references editor and room above are dangling;
    // the new one has to be reached through window.
    EXPECT_EQ (window.editor->room.playing_text(), "Room 1" + dot + "A");
    folder.deleteRecursively();
}

TEST (WindowWords, TabMarksTheFocusedControlAClickTakesTheMarkAway)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    EXPECT_FALSE (editor.marks_focus());

    // False means the key was not consumed: the editor notes the Tab and leaves it to JUCE to move
    // the focus.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (editor.marks_focus());
    // Other keys leave it as it is.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_TRUE (editor.marks_focus());

    // The editor gets an event that belongs to one of its microphones, as a listener to its
    // children's clicks would.
    editor.mouseDown (click_event (editor.room.plan1.mics[0], 1));
    EXPECT_FALSE (editor.marks_focus());
}
