// The image-strip knobs of the window's look.

#include "RotarySliderStyle.h"

#include <gtest/gtest.h>

TEST (KnobStyle, PositionPicksOneOf129Frames)
{
    struct Case
    {
        float position;
        int frame;
    };
    // The position is multiplied by 128 and cut, not rounded: 0.999 gives 127.87 and frame 127, so
    // the last frame needs the full 1.0.
    for (const auto& c : {Case{0.0f, 0}, Case{0.5f, 64}, Case{0.999f, 127}, Case{1.0f, 128}})
        EXPECT_EQ (RotarySliderStyle::frame_index (c.position), c.frame) << c.position;
}

TEST (KnobStyle, DrawsTheFrameOfThePositionAtTheKnobCorner)
{
    // A strip whose frames are filled with their own frame number.
    juce::Image strip (juce::Image::ARGB, 94, 129 * 89, true);
    // The frame number goes into the red channel, where 128 still fits in 8 bits.
    for (int frame = 0; frame < 129; ++frame)
        strip.clear ({0, frame * 89, 94, 89}, juce::Colour ((juce::uint8)frame, 0, 0));

    RotarySliderStyle style (strip);
    juce::Slider slider;
    for (const auto& [position, frame] : {std::pair{0.0f, 0}, std::pair{0.5f, 64}, std::pair{1.0f, 128}})
    {
        juce::Image canvas (juce::Image::ARGB, 83, 77, true);
        {
            // The Graphics ends with this scope, so drawing is complete before pixels are read.
            juce::Graphics g (canvas);
            style.drawRotarySlider (g, 0, 0, 83, 77, position, 0.0f, 1.0f, slider);
        }
        EXPECT_EQ (canvas.getPixelAt (40, 40).getRed(), frame) << position;
        // The corner pixel belongs to the frame too, so the frame starts at the knob's top left
        // corner and is not centred.
        EXPECT_EQ (canvas.getPixelAt (0, 0).getRed(), frame) << position;
    }
}

TEST (KnobStyle, WithoutAStripDrawsNothing)
{
    RotarySliderStyle style;
    juce::Slider slider;
    // The canvas starts out transparent, so a pixel with alpha above 0 was drawn.
    juce::Image canvas (juce::Image::ARGB, 83, 77, true);
    {
        juce::Graphics g (canvas);
        style.drawRotarySlider (g, 0, 0, 83, 77, 0.7f, 0.0f, 1.0f, slider);
    }
    for (int y = 0; y < 77; ++y)
        for (int x = 0; x < 83; ++x)
            ASSERT_EQ (canvas.getPixelAt (x, y).getAlpha(), 0);
}
