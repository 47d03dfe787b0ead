#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <numbers>

// Where the plug-in window puts its controls, in window pixels, and the geometry that the
// background's knob scales share with the knob strip.
namespace WindowLayout
{
inline constexpr int width = 1100;
inline constexpr int height = 449;

inline constexpr int knob_count = 8;
inline constexpr int knob_y = 300;
inline constexpr int knob_width = 83;
inline constexpr int knob_height = 77;

inline const std::array<const char*, knob_count> knob_captions{
    "INPUT", "MIX", "SIZE", "PRE DELAY", "LOW CUT", "HIGH CUT", "DRIVE", "OUTPUT"};
inline const std::array<const char*, knob_count> knob_minimum_labels{
    "-12 dB", "0 %", "0 %", "0 ms", "20 Hz", "1 kHz", "0 %", "-12 dB"};
inline const std::array<const char*, knob_count> knob_maximum_labels{
    "+12 dB", "100 %", "100 %", "300 ms", "300 Hz", "20 kHz", "100 %", "+12 dB"};

// The slot under each caption where the window writes the knob's value, relative to the knob.
inline const juce::Rectangle<int> readout_slot{13, 105, 67, 17};

// Knob i sits at 165 + 96.5 i, halves taken upward.
inline int knob_x (int i) { return 165 + (int)std::ceil (96.5 * i); }

// One knob frame: 94 x 89 pixels, drawn at the knob's top-left corner. Its drawing stays in
// columns 14..78 and rows 16..68; the knob turns about the middle of that box.
inline constexpr int frame_width = 94;
inline constexpr int frame_height = 89;
inline constexpr int frame_count = 129;
inline const juce::Rectangle<int> frame_drawing_area{14, 16, 65, 53};
inline const juce::Point<float> knob_centre_in_frame{46.5f, 42.5f};

inline juce::Point<float> knob_centre (int i)
{
    return knob_centre_in_frame + juce::Point<float> ((float)knob_x (i), (float)knob_y);
}

// The rotary range, clockwise from 12 o'clock: 7 o'clock to 5 o'clock.
inline constexpr float rotary_start = -150.0f * std::numbers::pi_v<float> / 180.0f;
inline constexpr float rotary_end = 150.0f * std::numbers::pi_v<float> / 180.0f;

inline float knob_angle (float proportion) { return rotary_start + proportion * (rotary_end - rotary_start); }

// The point at `radius` from `centre` in the direction `angle` (clockwise from 12 o'clock).
inline juce::Point<float> on_circle (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

// The display panels.
inline const juce::Rectangle<int> spectrum_display{78, 104, 296, 148};
inline const juce::Rectangle<int> plan_area{405, 104, 292, 147};
inline const juce::Rectangle<int> photo_area{730, 104, 291, 146};
inline const std::array<int, 3> room_button_x{394, 531, 668};
inline constexpr int room_button_y = 267;
inline constexpr int room_button_width = 37;
inline constexpr int room_button_height = 12;

// The preset controls in the top row.
inline const juce::Rectangle<int> preset_box{480, 34, 139, 18};
inline const juce::Rectangle<int> save_button{430, 33, 50, 20};
inline const juce::Rectangle<int> delete_button{380, 33, 50, 20};

// The spectrum display's axes: 10 Hz .. 20 kHz on a warped logarithmic scale across its
// width, -96 .. 0 dB from bottom to top.
inline float spectrum_x (float frequency)
{
    const auto position = std::log ((frequency - 10.0f) / 19990.0f * 2000.0f + 1.0f) / std::log (2001.0f);
    return (float)spectrum_display.getX() + position * (float)spectrum_display.getWidth();
}

inline float spectrum_y (float level_db)
{
    const auto h = (float)spectrum_display.getHeight();
    return (float)spectrum_display.getY() + h + (juce::jlimit (-96.0f, 0.0f, level_db) + 96.0f) * (-h) / 96.0f;
}
} // namespace WindowLayout
