#pragma once

#include <array>

// The 23 recorded microphone positions: room 1 holds indices 0..8, room 2 9..17 and room 3
// 18..22. An index names one embedded room response.
namespace Microphones
{
inline constexpr int count = 23;
inline constexpr int default_index = 5;

struct Entry
{
    const char* resource; // the embedded response's resource name
    const char* label;    // the position's name within its room
};

inline constexpr std::array<Entry, count> table{{
    {"E__R1_2_WAV", "E"},           {"F1__R1_2_WAV", "F1"},
    {"G__R1_1_WAV", "G"},           {"B__R1_2_WAV", "B"},
    {"Centre__R1_2_WAV", "Centre"}, {"C__R1_2_WAV", "C"},
    {"A__R1_2_WAV", "A"},           {"D__R1_1_WAV", "D"},
    {"Booth__R1_2_WAV", "Booth"},   {"Ledge_2__R2_2_WAV", "Ledge 2"},
    {"B__R2_2_WAV", "B"},           {"D__R2_1_WAV", "D"},
    {"C__R2_2_WAV", "C"},           {"Booth__R2_2_WAV", "Booth"},
    {"F__R2_2_WAV", "F"},           {"A__R2_2_WAV", "A"},
    {"E__R2_2_WAV", "E"},           {"Ledge_1__R2_2_WAV", "Ledge 1"},
    {"B__R3_2_WAV", "B"},           {"C__R3_2_WAV", "C"},
    {"A__R3_2_WAV", "A"},           {"Booth__R3_2_WAV", "Booth"},
    {"D__R3_2_WAV", "D"},
}};

constexpr bool is_valid (int index) { return index >= 0 && index < count; }

// An index from outside (an old state, a hand-edited preset) that names no microphone is
// taken as the default one.
constexpr int valid_or_default (int index) { return is_valid (index) ? index : default_index; }

// Room 1, 2 or 3 of a valid index, and the index's button within its room's plan.
constexpr int room_of (int index) { return index <= 8 ? 1 : index <= 17 ? 2 : 3; }
constexpr int first_index_of_room (int room) { return room == 1 ? 0 : room == 2 ? 9 : 18; }
constexpr int button_of (int index) { return index - first_index_of_room (room_of (index)); }
} // namespace Microphones
