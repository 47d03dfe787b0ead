// The sheen over the floor plan: white at alpha 5 of 255 in two diagonal bands, as if light
// fell across glass. Every pixel is either that white or fully transparent.

#include "Pictures.h"

namespace
{
constexpr int width = 291;
constexpr int height = 78;

bool in_sheen (int x, int y)
{
    // Distance along the diagonal, slanting down to the left.
    const auto d = (float)x + 1.9f * (float)y;
    const auto wide_band = d >= 58.0f && d < 150.0f - 0.25f * (float)y;
    const auto thin_band = d >= 168.0f && d < 184.0f;
    return wide_band || thin_band;
}
} // namespace

juce::Image draw_glint()
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    const auto sheen = juce::Colours::white.withAlpha ((juce::uint8)5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (in_sheen (x, y))
                image.setPixelAt (x, y, sheen);
    return image;
}
