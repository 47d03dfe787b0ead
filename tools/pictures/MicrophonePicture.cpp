// The microphone marker of the floor plans: an 8 x 10 pixel icon, bright red for the chosen
// position and a faint grey for the others.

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
} // namespace

juce::Image draw_microphone()
{
    juce::Image image (juce::Image::ARGB, 8, 20, true);
    paint_icon (image, 0, ArtPalette::accent_bright);
    paint_icon (image, 10, juce::Colour (190, 190, 196).withAlpha (0.42f));
    return image;
}
