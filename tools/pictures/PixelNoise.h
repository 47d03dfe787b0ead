#pragma once

#include <juce_graphics/juce_graphics.h>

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

// Brushes an opaque picture like the window's body: streaks `streak_length` pixels long along
// each row plus a fine grain, each shifting the colour by a level or two.
inline void brush (juce::Image& image, int streak_length)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto row = pixel_noise (0, y, 7u) * 1.3f;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto streak = pixel_noise (x / streak_length, y, 11u) * 0.9f;
            const auto grain = pixel_noise (x, y, 3u) * 1.4f;
            const auto shift = row + streak + grain;
            const auto c = pixels.getPixelColour (x, y);
            auto channel = [shift] (juce::uint8 v)
            { return (juce::uint8)juce::jlimit (0, 255, juce::roundToInt ((float)v + shift)); };
            pixels.setPixelColour (
                x, y, juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue())));
        }
    }
}
