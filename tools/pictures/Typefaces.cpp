/*
 * Builds JUCE typefaces from font files at fixed paths, and throws rather than let another font
 * stand in when one is missing or unusable.
 */
#include "Typefaces.h"

#include <stdexcept>

namespace
{
juce::Typeface::Ptr read_typeface (const char* path)
{
    juce::MemoryBlock data;
    if (!juce::File (path).loadFileAsData (data) || data.isEmpty())
        throw std::runtime_error (std::string ("cannot read the font file ") + path);

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr)
        throw std::runtime_error (std::string ("cannot use the font file ") + path);
    return typeface;
}
} // namespace

Typefaces Typefaces::load()
{
    // The order has to follow the members of Typefaces: logo, label, small, signature. A swap
    // would compile and draw with the wrong faces.
    return {read_typeface ("/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf"),
            read_typeface ("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"),
            read_typeface ("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"),
            read_typeface ("/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf")};
}

juce::Font font_of (const juce::Typeface::Ptr& typeface, float height, float tracking)
{
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (tracking);
}
