#pragma once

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
