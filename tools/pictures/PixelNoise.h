#pragma once

#include <cstdint>

// A repeatable pseudo-random value in [-1, 1] for a pixel and a channel of texture, the same
// on every run and every machine.
inline float pixel_noise (int x, int y, std::uint32_t seed)
{
    auto h = (std::uint32_t)x * 0x8da6b343u ^ (std::uint32_t)y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (float)(h & 0xffffu) / 32767.5f - 1.0f;
}
