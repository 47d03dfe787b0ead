#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces of the artwork, read from the font files of Debian's fonts-urw-base35 and
// fonts-dejavu-core packages, so the drawing does not depend on what the system would pick.
// Only the generator needs them; the plug-in embeds the finished pictures.
struct Typefaces
{
    juce::Typeface::Ptr logo;      // URW Gothic Demi
    juce::Typeface::Ptr label;     // DejaVu Sans Condensed Bold
    juce::Typeface::Ptr small;     // DejaVu Sans Condensed
    juce::Typeface::Ptr signature; // Nimbus Sans Bold

    // Loads every typeface; throws std::runtime_error naming a font file that cannot be read.
    static Typefaces load();
};

// A font of `typeface` at `height` pixels, with `tracking` extra space between letters (a
// share of the height).
juce::Font font_of (const juce::Typeface::Ptr& typeface, float height, float tracking = 0.0f);
