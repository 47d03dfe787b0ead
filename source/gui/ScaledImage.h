#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture of the window drawn twice by the artwork generators: at its size in the layout
// and natively at twice that. Wherever a drawing lands on more than one physical pixel per
// layout pixel (a large window size, a host's content scale) the double-size picture is
// drawn into the same place, so the artwork stays as sharp as the text. Message thread only.
class ScaledImage
{
public:
    ScaledImage() = default;
    // Without a valid double-size picture the single one serves everywhere.
    ScaledImage (juce::Image single, juce::Image twice = {});
    // The double-size picture as PNG bytes (which must outlive this), decoded the first time
    // it is drawn: windows never shown large never hold it.
    ScaledImage (juce::Image single, const void* twice_png, int twice_png_size);

    // The picture for a context drawing `physical_scale` physical pixels per layout pixel,
    // and how many of its pixels make one layout pixel (1 or 2).
    const juce::Image& for_scale (float physical_scale) const;
    int pixels_per_unit (float physical_scale) const;

    // Draws `source` (in layout pixels of the picture) into `target` (in the context's
    // coordinates), from the picture that suits the context.
    void draw (juce::Graphics& g, juce::Rectangle<int> target, juce::Rectangle<int> source) const;
    // The whole picture with its top left corner at (x, y).
    void draw_at (juce::Graphics& g, int x, int y) const;

    // The picture's size in layout pixels.
    int getWidth() const noexcept { return single.getWidth(); }
    int getHeight() const noexcept { return single.getHeight(); }
    juce::Rectangle<int> getBounds() const noexcept { return single.getBounds(); }
    bool isValid() const noexcept { return single.isValid(); }
    juce::Colour getPixelAt (int x, int y) const { return single.getPixelAt (x, y); }

    const juce::Image& layout_picture() const noexcept { return single; }

    // Physical pixels per layout pixel of whatever the context draws to.
    static float physical_scale_of (juce::Graphics& g);

private:
    const juce::Image& double_size() const;

    juce::Image single;
    mutable juce::Image twice;
    mutable const void* twice_png = nullptr;
    int twice_png_size = 0;
};
