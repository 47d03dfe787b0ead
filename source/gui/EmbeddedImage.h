#pragma once

#include "ScaledImage.h"

#include <juce_graphics/juce_graphics.h>

// Decodes one of the embedded pictures (through the image cache, so every opening of the
// window shares the decoded pixels). A picture missing from the build is a loud failure in
// debug builds.
inline juce::Image embedded_image (const void* data, int size)
{
    auto image = juce::ImageCache::getFromMemory (data, size);
    jassert (image.isValid());
    return image;
}

// The embedded picture `name`.png with its double-size `name`@2x.png (decoded when first
// drawn), as a ScaledImage.
#define EMBEDDED_PICTURE(name)                                                                                         \
    ScaledImage (embedded_image (BinaryData::name##_png, BinaryData::name##_pngSize),                                  \
                 BinaryData::name##2x_png,                                                                             \
                 BinaryData::name##2x_pngSize)
