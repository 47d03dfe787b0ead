/*
 * Keeps the microphones in one constant table and hands out references to its rows, by index with
 * a range check.
 */
#include "MicrophoneTable.h"

#include <cstring>
#include <stdexcept>

namespace loftmere::rooms
{
const std::array<Microphone, microphone_count>& microphones()
{
    // Built on the first call and kept until the program ends, so references to rows stay valid.
    // Each row's first value equals its position, which lookup by index relies on; labels repeat
    // between rooms and cannot serve as keys. In the 24-bit rows the file size is six bytes per
    // frame plus 44: 42547 frames give 255282 + 44 = 255326.
    static const std::array<Microphone, microphone_count> table{{
        {0, 1, "E", "E - R1.2.WAV", 24, 42547, 255326, 96, 15},
        {1, 1, "F1", "F1 - R1.2.WAV", 24, 42060, 252404, 137, 15},
        {2, 1, "G", "G - R1.1.WAV", 24, 61972, 371876, 174, 15},
        {3, 1, "B", "B - R1.2.WAV", 24, 35012, 210116, 106, 51},
        {4, 1, "Centre", "Centre - R1.2.WAV", 16, 44108, 177166, 166, 51},
        {5, 1, "C", "C - R1.2.WAV", 24, 38343, 230102, 137, 69},
        {6, 1, "A", "A - R1.2.WAV", 24, 39955, 239774, 106, 86},
        {7, 1, "D", "D - R1.1.WAV", 24, 41004, 246068, 166, 86},
        {8, 1, "Booth", "Booth - R1.2.WAV", 16, 44108, 177166, 137, 114},
        {9, 2, "Ledge 2", "Ledge 2 - R2.2.WAV", 24, 54532, 327236, 115, 30},
        {10, 2, "B", "B - R2.2.WAV", 24, 45409, 272498, 85, 56},
        {11, 2, "D", "D - R2.1.WAV", 24, 46513, 279122, 145, 56},
        {12, 2, "C", "C - R2.2.WAV", 24, 43450, 260744, 115, 74},
        {13, 2, "Booth", "Booth - R2.2.WAV", 16, 44108, 177166, 145, 74},
        {14, 2, "F", "F - R2.2.WAV", 24, 47770, 286664, 192, 81},
        {15, 2, "A", "A - R2.2.WAV", 24, 42453, 254762, 85, 92},
        {16, 2, "E", "E - R2.2.WAV", 24, 42668, 256052, 145, 92},
        {17, 2, "Ledge 1", "Ledge 1 - R2.2.WAV", 24, 51049, 306338, 115, 116},
        {18, 3, "B", "B - R3.2.WAV", 24, 39395, 236414, 114, 64},
        {19, 3, "C", "C - R3.2.WAV", 24, 41887, 251366, 169, 60},
        {20, 3, "A", "A - R3.2.WAV", 24, 36831, 221030, 114, 87},
        {21, 3, "Booth", "Booth - R3.2.WAV", 24, 40752, 244556, 114, 109},
        {22, 3, "D", "D - R3.2.WAV", 24, 41438, 248672, 169, 109},
    }};
    return table;
}

const Microphone& microphone (int index)
{
    // Tested before the cast, which would turn a negative index into a huge one; operator[] is not
    // required to check its argument.
    if (index < 0 || index >= microphone_count)
        throw std::out_of_range ("microphone index out of range");
    return microphones()[(std::size_t)index];
}

// Compares the text, since == on the pointers would compare addresses. The match is exact,
// including case.
bool is_booth (const Microphone& m) { return std::strcmp (m.label, "Booth") == 0; }
} // namespace loftmere::rooms
