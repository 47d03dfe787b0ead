#include "ScaledImage.h"

namespace
{
// Past one physical pixel per layout pixel the double-size picture is drawn (shrunk where the
// scale is below two), never the single one stretched.
constexpr float double_size_above = 1.001f;
} // namespace

ScaledImage::ScaledImage (juce::Image single_picture, juce::Image twice_picture)
    : single (std::move (single_picture)), twice (std::move (twice_picture))
{
}

ScaledImage::ScaledImage (juce::Image single_picture, const void* png, int png_size)
    : single (std::move (single_picture)), twice_png (png), twice_png_size (png_size)
{
}

const juce::Image& ScaledImage::double_size() const
{
    if (twice_png != nullptr)
    {
        twice = juce::ImageCache::getFromMemory (twice_png, twice_png_size);
        twice_png = nullptr;
        // A picture missing from the build is a loud failure in debug builds.
        jassert (twice.isValid());
    }
    // A double-size picture is exactly twice the single one, or not used at all.
    if (twice.isValid() && twice.getBounds() != single.getBounds() * 2)
    {
        jassertfalse;
        twice = {};
    }
    return twice;
}

const juce::Image& ScaledImage::for_scale (float physical_scale) const
{
    return pixels_per_unit (physical_scale) == 2 ? twice : single;
}

int ScaledImage::pixels_per_unit (float physical_scale) const
{
    return physical_scale > double_size_above && double_size().isValid() ? 2 : 1;
}

float ScaledImage::physical_scale_of (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

void ScaledImage::draw (juce::Graphics& g, juce::Rectangle<int> target, juce::Rectangle<int> source) const
{
    const auto scale = physical_scale_of (g);
    const auto unit = pixels_per_unit (scale);
    const auto area = source * unit;
    g.drawImage (for_scale (scale),
                 target.getX(),
                 target.getY(),
                 target.getWidth(),
                 target.getHeight(),
                 area.getX(),
                 area.getY(),
                 area.getWidth(),
                 area.getHeight());
}

void ScaledImage::draw_at (juce::Graphics& g, int x, int y) const
{
    draw (g, getBounds().withPosition (x, y), getBounds());
}
