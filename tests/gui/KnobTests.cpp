// The window's knobs on their own: fine drags, the wheel, the keys, the detent, the value text
// and the focus ring's place.

#include "FocusMark.h"
#include "Knob.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::ModifierKeys left_button{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys left_button_shift{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier};
const juce::ModifierKeys left_button_ctrl{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier};

// A knob over 0..100, as wide as the window's, at `start`.
struct TestKnob
{
    explicit TestKnob (double start)
    {
        // With a range of 100, a value reads directly as a percentage of the knob's travel.
        knob.setRange (0.0, 100.0);
        knob.setValue (start, juce::dontSendNotification);
        knob.setBounds (0, 0, 83, 77);
    }

    // A drag upwards in steps of `step` pixels, each with its own modifiers.
    void drag (std::initializer_list<std::pair<float, juce::ModifierKeys>> steps)
    {
        juce::Point<float> at{40.0f, 60.0f};
        // The press carries the first step's modifiers, so a drag that begins with Shift is a fine
        // one from the start.
        knob.mouseDown (mouse_event (knob, at, steps.begin()->second));
        for (const auto& [pixels, modifiers] : steps)
        {
            // Screen y grows downwards, so positive steps move up and raise the value. The
            // position adds up over the steps, as a real pointer's does.
            at.y -= pixels;
            knob.mouseDrag (mouse_event (knob, at, modifiers));
        }
        knob.mouseUp (mouse_event (knob, at, {}));
    }

    Knob knob;
};
} // namespace

TEST (Knob, FineDragsTurnATenthAsFar)
{
    // 250 pixels turn a knob through its range.
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<float, juce::ModifierKeys>> steps;
        double end;
    };
    // A pixel is worth 100 / 250 = 0.4, or 0.04 when fine: 20 pixels add 8 or 0.8. The mixed drags
    // add 4 + 0.4 in either order, so a change of modifier halfway must not rescale the part
    // already travelled.
    const Case cases[]{
        {"normal", {{20.0f, left_button}}, 58.0},
        {"shift", {{20.0f, left_button_shift}}, 50.8},
        {"ctrl", {{20.0f, left_button_ctrl}}, 50.8},
        {"normal, then shift", {{10.0f, left_button}, {10.0f, left_button_shift}}, 54.4},
        {"shift, then normal", {{10.0f, left_button_shift}, {10.0f, left_button}}, 54.4},
        {"down", {{-25.0f, left_button}}, 40.0},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh knob, so no value or drag state carries over.
        TestKnob test (50.0);
        test.drag (c.steps);
        EXPECT_NEAR (test.knob.getValue(), c.end, 1e-9) << c.what;
    }
}

TEST (Knob, WheelAndKeysStepIt)
{
    juce::MouseWheelDetails notch{};
    notch.deltaY = 0.2f;
    {
        TestKnob test (50.0);
        // The two wheel events have different times because JUCE's slider ignores a wheel event
        // with the same time as the one before. A notch of 0.2 moves the knob by 3, and with Shift
        // by 0.3.
        test.knob.mouseWheelMove (mouse_event (test.knob, {40, 40}, {}, juce::Time (1)), notch);
        EXPECT_NEAR (test.knob.getValue(), 53.0, 1e-6);
        test.knob.mouseWheelMove (mouse_event (test.knob, {40, 40}, juce::ModifierKeys::shiftModifier, juce::Time (2)),
                                  notch);
        EXPECT_NEAR (test.knob.getValue(), 53.3, 1e-6);
    }

    struct Case
    {
        juce::KeyPress key;
        double end;
    };
    // Arrows move by a hundredth of the range, by a thousandth with Shift, and the page keys by a
    // tenth. Home and End go to the ends.
    const Case cases[]{
        {juce::KeyPress (juce::KeyPress::upKey), 51.0},
        {juce::KeyPress (juce::KeyPress::rightKey), 51.0},
        {juce::KeyPress (juce::KeyPress::downKey), 49.0},
        {juce::KeyPress (juce::KeyPress::leftKey), 49.0},
        {juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), 50.1},
        {juce::KeyPress (juce::KeyPress::pageUpKey), 60.0},
        {juce::KeyPress (juce::KeyPress::pageDownKey), 40.0},
        {juce::KeyPress (juce::KeyPress::homeKey), 0.0},
        {juce::KeyPress (juce::KeyPress::endKey), 100.0},
    };
    for (const auto& c : cases)
    {
        TestKnob test (50.0);
        // A result of true tells JUCE that the key is used up and goes no further.
        EXPECT_TRUE (test.knob.keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_NEAR (test.knob.getValue(), c.end, 1e-9) << c.key.getTextDescription();
    }

    // The ends hold, and other keys are left to the window (Tab moves the focus on).
    TestKnob top (99.5);
    // 99.5 + 10 would be 109.5, so the value has to stop at 100.
    top.knob.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_EQ (top.knob.getValue(), 100.0);
    EXPECT_FALSE (top.knob.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (top.knob.keyPressed (juce::KeyPress ('a')));
}

TEST (Knob, NormalDragsStickAtTheDetentFineDragsPassIt)
{
    // About 44.44, a value that no drag below reaches by itself, so landing on it shows the pull.
    constexpr double detent = 400.0 / 9.0;
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<float, juce::ModifierKeys>> steps;
        double end;
    };
    // From 40, 10 pixels reach 44.0 and 12.5 reach 45.0, both within about 0.56 of the detent,
    // while 46.0 is 1.56 away and stays free. The fine drag also reaches 44.0 (100 * 0.04 = 4) but
    // is not pulled. The last one goes to 52 and back to 44.0, so the way back counts from the
    // pointer's travel.
    const Case cases[]{
        {"near it from below", {{10.0f, left_button}}, detent}, // 44.0
        {"near it from above", {{12.5f, left_button}}, detent}, // 45.0
        {"beyond its reach", {{15.0f, left_button}}, 46.0},
        {"fine, near it", {{100.0f, left_button_shift}}, 44.0},
        {"past it and back", {{30.0f, left_button}, {-20.0f, left_button}}, detent},
    };
    for (const auto& c : cases)
    {
        TestKnob test (40.0);
        test.knob.set_detent (detent);
        test.drag (c.steps);
        EXPECT_NEAR (test.knob.getValue(), c.end, 1e-9) << c.what;
    }

    // A click near it leaves the knob where it was.
    TestKnob clicked (45.0);
    clicked.knob.set_detent (detent);
    // A step of 0 pixels still sends a drag event. 45.0 lies within the detent's reach, so only
    // the lack of movement keeps the knob from jumping.
    clicked.drag ({{0.0f, left_button}});
    EXPECT_EQ (clicked.knob.getValue(), 45.0);

    // A knob without a detent goes where it is dragged.
    TestKnob plain (40.0);
    plain.drag ({{10.0f, left_button}});
    EXPECT_NEAR (plain.knob.getValue(), 44.0, 1e-9);
}

TEST (Knob, ValueTextHasASpaceBeforeItsUnit)
{
    struct Case
    {
        const char* text;
        const char* spaced;
    };
    // A space goes in only between a number and a unit that touches it. Text that has the space
    // already, has no unit, is empty or holds no number comes back unchanged.
    for (const auto& c : {Case{"16.3ms", "16.3 ms"},
                          Case{"-12.0dB", "-12.0 dB"},
                          Case{"25.0%", "25.0 %"},
                          Case{"4148.5 Hz", "4148.5 Hz"},
                          Case{"12.5", "12.5"},
                          Case{"", ""},
                          Case{"off", "off"}})
        EXPECT_EQ (Knob::spaced_unit (c.text), juce::String (c.spaced)) << c.text;
}

TEST (Knob, TypedNumbersAreReadInTheUnitItShows)
{
    Knob delay;
    delay.setRange (0.0, 1.0);
    // The shown number runs from 0 at value 0 to 300 at value 1, since e to the 5.7071 is 301.
    // Typed text has to be turned back the other way: 16.3 means a value of about 0.4995.
    delay.set_shown_number ([] (double v) { return std::exp (5.707110404968262 * v) - 1.0; });
    Knob mix;
    mix.setRange (0.0, 100.0);

    struct Case
    {
        // A reference, since components cannot be copied. It also lets the loop tell the two knobs
        // apart by address.
        Knob& knob;
        const char* typed;
        // Empty when the text is no number and must give no value.
        std::optional<double> shown;
    };
    // Numbers beyond the knob are held at its ends: 1e9 shows as 300, -4 as 0, and inf on the
    // second knob as 100. Text that reads as "nan" is refused like a word.
    const Case cases[]{
        {delay, "16.3 ms", 16.3},
        {delay, "16.3", 16.3},
        {delay, " 150ms", 150.0},
        {delay, "1e9", 300.0},
        {delay, "-4", 0.0},
        {delay, "fast", std::nullopt},
        {delay, "", std::nullopt},
        {delay, "nan", std::nullopt},
        {mix, "44.4444", 44.4444},
        {mix, "inf", 100.0},
    };
    for (const auto& c : cases)
    {
        const auto value = c.knob.value_for_text (c.typed);
        ASSERT_EQ (value.has_value(), c.shown.has_value()) << c.typed;
        if (!value.has_value())
            continue;
        // Turns the value back into the shown number, so that the comparison is in the unit that
        // was typed.
        const auto shown = &c.knob == &delay ? std::exp (5.707110404968262 * *value) - 1.0 : *value;
        EXPECT_NEAR (shown, *c.shown, 1e-3) << c.typed;
        // The tolerance above would let a value slightly past an end through. These two checks are
        // strict, so rounding in the conversion may not leave the range.
        EXPECT_GE (*value, c.knob.getMinimum()) << c.typed;
        EXPECT_LE (*value, c.knob.getMaximum()) << c.typed;
    }
}

TEST (Knob, FocusRingCirclesTheKnobInItsWindow)
{
    juce::Component window;
    window.setBounds (0, 0, 400, 300);
    Knob knob;
    juce::TextButton button ("Save");
    juce::Component outsider;
    window.addAndMakeVisible (knob);
    window.addAndMakeVisible (button);
    knob.setBounds (100, 50, 83, 77);
    button.setBounds (10, 10, 50, 20);
    // This window is never put on the desktop, so isShowing() would be false for everything in it.
    // Visibility here can only come from the components' own flags.
    window.setVisible (true);
    juce::Component hidden;
    juce::TextButton hidden_button;
    // addChildComponent leaves the page invisible while the button on it is visible, so the mark
    // has to take the parents into account.
    window.addChildComponent (hidden);
    hidden.addAndMakeVisible (hidden_button);

    const auto ring = focus_mark::area (window, &knob);
    // The ring's centre is (46.5, 42.5) from the knob's corner, a little right of and below the
    // middle of its 83 x 77 bounds.
    EXPECT_EQ (ring.getCentre(), juce::Point<float> (146.5f, 92.5f));
    EXPECT_EQ (ring.getWidth(), 2.0f * focus_mark::knob_ring_radius);
    // A button gets a rectangle 2 units larger on each side: 50 x 20 at (10, 10) becomes 54 x 24
    // at (8, 8).
    EXPECT_EQ (focus_mark::area (window, &button), juce::Rectangle<float> (8.0f, 8.0f, 54.0f, 24.0f));
    // No focus, a component outside the window and the window itself all give an empty area.
    EXPECT_TRUE (focus_mark::area (window, nullptr).isEmpty());
    EXPECT_TRUE (focus_mark::area (window, &outsider).isEmpty());
    EXPECT_TRUE (focus_mark::area (window, &window).isEmpty());
    // A control on a page not shown (a room's plan behind another) has no mark.
    EXPECT_TRUE (focus_mark::area (window, &hidden_button).isEmpty());

    // Drawn where it says, in the accent colour.
    juce::Image canvas (juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g (canvas);
        focus_mark::paint (g, window, &knob);
    }
    // 29 pixels above the centre lies on the ring's line. The centre stays transparent, so the
    // ring is an outline and does not cover the knob.
    EXPECT_GT (canvas.getPixelAt (146, 92 - 29).getAlpha(), 100);
    EXPECT_EQ (canvas.getPixelAt (146, 92).getAlpha(), 0);
}
