// The microphone marker of the floor plans: an 8 x 10 pixel icon, bright red for the chosen
// position and a faint grey for the others. The single size is set pixel by pixel; twice the
// size is drawn from the same shapes as outlines: the capsule, the yoke holding it, the stem
// and the foot.

#include "ArtPalette.h"
#include "Pictures.h"

#include <array>

namespace
{
// '#' full, '+' half, '.' a quarter, ' ' empty.
constexpr std::array<const char*, 10> icon{
    "  +##+  ",
    "  ####  ",
    "  ####  ",
    "+ #### +",
    "# +##+ #",
    "+.    .+",
    " +#..#+ ",
    "   ##   ",
    "   ##   ",
    " +####+ ",
};

void paint_icon (juce::Image& image, int top, juce::Colour colour)
{
    for (int y = 0; y < (int)icon.size(); ++y)
        for (int x = 0; x < 8; ++x)
        {
            const auto c = icon[(size_t)y][x];
            const auto coverage = c == '#' ? 1.0f : c == '+' ? 0.5f : c == '.' ? 0.25f : 0.0f;
            if (coverage > 0.0f)
                image.setPixelAt (x, top + y, colour.withMultipliedAlpha (coverage));
        }
}
// The icon in the 8 x 10 units at the context's origin.
void draw_icon (juce::Graphics& g, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (2.0f, 0.0f, 4.0f, 5.0f, 1.6f);

    juce::Path yoke;
    yoke.startNewSubPath (0.5f, 3.0f);
    yoke.lineTo (0.5f, 4.2f);
    yoke.quadraticTo (0.6f, 6.9f, 4.0f, 6.9f);
    yoke.quadraticTo (7.4f, 6.9f, 7.5f, 4.2f);
    yoke.lineTo (7.5f, 3.0f);
    g.strokePath (yoke, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.fillRect (3.0f, 6.8f, 2.0f, 2.4f);
    g.fillRoundedRectangle (1.0f, 9.0f, 6.0f, 1.0f, 0.5f);
}
} // namespace

juce::Image draw_microphone (int scale)
{
    const auto bright = ArtPalette::accent_bright;
    const auto faint = juce::Colour (190, 190, 196).withAlpha (0.42f);
    juce::Image image (juce::Image::ARGB, 8 * scale, 20 * scale, true);
    if (scale == 1)
    {
        paint_icon (image, 0, bright);
        paint_icon (image, 10, faint);
        return image;
    }
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float)scale));
    draw_icon (g, bright);
    g.setOrigin ({0, 10});
    draw_icon (g, faint);
    return image;
}
