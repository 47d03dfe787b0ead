#pragma once

#include <array>

// The 23 microphone positions of the three rooms: their labels, response files and where
// their buttons sit on the room's floor plan.
namespace loftmere::rooms
{
struct Microphone
{
    int index;
    int room; // 1, 2 or 3
    const char* label;
    const char* file_name;
    int bits;
    int frames;
    int file_bytes;
    int button_x; // top-left corner of the 16 x 20 px button on the 292 x 147 px plan
    int button_y;
};

constexpr int microphone_count = 23;
constexpr int button_width = 16;
constexpr int button_height = 20;

const std::array<Microphone, microphone_count>& microphones();
const Microphone& microphone (int index);

// The microphone stands at the centre of its button.
inline double button_centre_x (const Microphone& m) { return m.button_x + button_width / 2.0; }
inline double button_centre_y (const Microphone& m) { return m.button_y + button_height / 2.0; }

// A booth label names a microphone standing in its room's booth.
bool is_booth (const Microphone& m);
} // namespace loftmere::rooms
