// The sheen over the floor plan: white at alpha 5 of 255 in two diagonal bands, as if light
// fell across glass. Every pixel is either that white or fully transparent; at twice the size
// the bands' edges are found for each of the finer pixels.

#include "Pictures.h"

namespace
{
constexpr int width = 291;
constexpr int height = 78;

// (x, y) in pixels of the single-size picture, fractions for the finer ones.
bool in_sheen (float x, float y)
{
    // Distance along the diagonal, slanting down to the left.
    const auto d = x + 1.9f * y;
    const auto wide_band = d >= 58.0f && d < 150.0f - 0.25f * y;
    const auto thin_band = d >= 168.0f && d < 184.0f;
    return wide_band || thin_band;
}
} // namespace

juce::Image draw_glint (int scale)
{
    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true);
    const auto sheen = juce::Colours::white.withAlpha ((juce::uint8)5);
    const auto step = 1.0f / (float)scale;
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x)
            if (in_sheen ((float)x * step, (float)y * step))
                image.setPixelAt (x, y, sheen);
    return image;
}
