#pragma once

#include "ResponseSynthesis.h"

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a response file: RIFF WAVE, PCM, 2 channels, 44100 Hz. 24-bit files hold only
// "fmt " and "data"; 16-bit files also carry JUNK, fact, bext and acid chunks ahead of the
// data, with the JUNK chunk sized so that 16-bit files of 44,108 frames are 177,166 bytes.
namespace loftmere::rooms
{
struct WavDetails
{
    int bits;                // 16 or 24
    std::string description; // the bext description of a 16-bit file
};

constexpr int extended_header_bytes = 734; // everything ahead of the samples in a 16-bit file

std::vector<std::uint8_t> wav_bytes (const StereoResponse& response, const WavDetails& details);
} // namespace loftmere::rooms
