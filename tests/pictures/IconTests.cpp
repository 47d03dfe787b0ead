// The application icon committed under packaging/icons: every size is the icon drawn anew,
// byte for byte, reads as an icon (clear corners, an opaque tile, the red pointer), and the
// theme folder holds no size the install would ship by mistake.

#include "IconPicture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

juce::String folder_name (int size) { return juce::String (size) + "x" + juce::String (size); }

juce::File theme_folder() { return juce::File (LOFTMERE_ICON_THEME_DIR); }

juce::File icon_file (int size)
{
    return theme_folder().getChildFile (folder_name (size)).getChildFile ("apps").getChildFile ("loftmere.png");
}

juce::MemoryBlock png_of (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// The pointer's bright red, unlike anything else in the icon.
bool is_pointer_red (juce::Colour c)
{
    return c.getAlpha() == 255 && c.getRed() >= 200 && c.getGreen() <= 90 && c.getBlue() <= 70;
}

class Icon : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P (Icon, CommittedFileIsTheIconDrawnAnew)
{
    const auto size = GetParam();
    juce::MemoryBlock committed;
    ASSERT_TRUE (icon_file (size).loadFileAsData (committed)) << icon_file (size).getFullPathName();
    EXPECT_TRUE (committed == png_of (draw_icon (size)))
        << folder_name (size) << ": regenerate the icons with loftmere-make-pictures --icons packaging/icons/hicolor";
}

TEST_P (Icon, HasClearCornersAnOpaqueTileAndTheRedPointer)
{
    const auto size = GetParam();
    const auto icon = juce::ImageFileFormat::loadFrom (icon_file (size));
    ASSERT_TRUE (icon.isValid());
    ASSERT_EQ (icon.getWidth(), size);
    ASSERT_EQ (icon.getHeight(), size);
    EXPECT_TRUE (icon.hasAlphaChannel());

    const auto last = size - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}})
        EXPECT_EQ (icon.getPixelAt (x, y).getAlpha(), 0) << "corner " << x << ", " << y;

    int opaque = 0, red = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto c = icon.getPixelAt (x, y);
            opaque += c.getAlpha() == 255 ? 1 : 0;
            red += is_pointer_red (c) ? 1 : 0;
        }
    // The tile covers most of the icon, the pointer a small but visible part of it.
    EXPECT_GT (opaque, size * size * 2 / 3);
    EXPECT_GE (red, size / 4);
    EXPECT_LT (red, size * size / 20);
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          Icon,
                          testing::ValuesIn (sizes),
                          [] (const testing::TestParamInfo<int>& info) { return "px" + std::to_string (info.param); });

TEST (IconTheme, HoldsTheIconAtItsSizesAndNothingElse)
{
    std::set<juce::String> expected, found;
    for (const auto size : sizes)
        expected.insert (folder_name (size) + "/apps/loftmere.png");
    for (const auto& entry :
         juce::RangedDirectoryIterator (theme_folder(), true, "*", juce::File::findFilesAndDirectories))
        if (!entry.isDirectory())
            found.insert (entry.getFile().getRelativePathFrom (theme_folder()));
    EXPECT_EQ (found, expected);
}
