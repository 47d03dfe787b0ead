// The committed window pictures: sizes and pixel layouts the editor relies on, knob frames
// that stay inside the knob's visible box, two-state pictures whose states differ, and the
// faintness of the glint.

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Checks the committed pictures at two levels: the raw header bytes tell how a file is stored, and
// the decoded pixels tell what it shows. Small helpers find, load, halve and compare pictures, and
// the tests build on them with pixel counts and mean differences. Each test loads the files it
// needs, so none depends on another having run.
constexpr int png_rgb = 2;
// Colour types as the PNG header stores them: 2 is colour without an alpha channel, 6 is colour
// with one.
constexpr int png_rgba = 6;

juce::File picture_file (const char* name)
{
    return juce::File (LOFTMERE_RESOURCES_DIR).getChildFile ("images").getChildFile (name);
}

// The defaults match no expected picture, so a file that cannot be read fails the comparisons
// instead of slipping through.
struct PngHeader
{
    int width = 0, height = 0, bit_depth = 0, colour_type = -1;
};

PngHeader read_header (const juce::File& file)
{
    juce::MemoryBlock data;
    // 29 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type and the 13 of the
    // header chunk's data, so the reads up to offset 25 stay inside the block.
    if (!file.loadFileAsData (data) || data.getSize() < 29)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};
    // PNG stores its numbers with the highest byte first: 00 00 04 4C is 1100.
    auto big_endian = [bytes] (int at) { return (int)juce::ByteOrder::bigEndianInt (bytes + at); };
    return {big_endian (16), big_endian (20), bytes[24], bytes[25]};
}

juce::Image load (const char* name) { return juce::ImageFileFormat::loadFrom (picture_file (name)); }

// Bounds are compared first, so the loops read inside both images. Two pictures that failed to
// load are both empty and count as the same, which makes the tests that expect a difference fail.
bool same_pixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;
    return true;
}

// Takes the upper half for 0 and the lower for 1: in a button picture 50 rows high, half 1 starts
// at row 25.
juce::Image half (const juce::Image& image, int which)
{
    const auto h = image.getHeight() / 2;
    return image.getClippedImage ({0, which * h, image.getWidth(), h});
}

struct Expected
{
    const char* name;
    int width, height;
    bool alpha;
};

class PictureFormat : public testing::TestWithParam<Expected>
{
};

constexpr int frame_width = 94;
constexpr int frame_height = 89;
// 129 frames of 89 rows make 11481, the height listed for slider.png; the frame constants and that
// entry must change together.
constexpr int frames = 129;
} // namespace

TEST_P (PictureFormat, DecodesWithItsSizeAndLayout)
{
    const auto expected = GetParam();
    // The header is read apart from the decoder because a decoded image no longer tells the bit
    // depth of the file.
    const auto header = read_header (picture_file (expected.name));
    EXPECT_EQ (header.width, expected.width);
    EXPECT_EQ (header.height, expected.height);
    EXPECT_EQ (header.bit_depth, 8);
    EXPECT_EQ (header.colour_type, expected.alpha ? png_rgba : png_rgb);

    const auto image = load (expected.name);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), expected.width);
    EXPECT_EQ (image.getHeight(), expected.height);
    EXPECT_EQ (image.hasAlphaChannel(), expected.alpha);
}

// Each @2x entry is exactly twice its single-size entry both ways, as the 2 x 2 averaging further
// down requires.
INSTANTIATE_TEST_SUITE_P (Pictures,
                          PictureFormat,
                          testing::Values (Expected{"background.png", 1100, 449, false},
                                           Expected{"slider.png", 94, 11481, true},
                                           Expected{"Room1_button.png", 37, 50, true},
                                           Expected{"Room2_button.png", 37, 50, true},
                                           Expected{"Room3_button.png", 37, 50, true},
                                           Expected{"microphone.png", 8, 20, true},
                                           Expected{"arrow.png", 20, 36, true},
                                           Expected{"Glint.png", 291, 78, true},
                                           Expected{"background@2x.png", 2200, 898, false},
                                           Expected{"slider@2x.png", 188, 22962, true},
                                           Expected{"Room1_button@2x.png", 74, 100, true},
                                           Expected{"Room2_button@2x.png", 74, 100, true},
                                           Expected{"Room3_button@2x.png", 74, 100, true},
                                           Expected{"microphone@2x.png", 16, 40, true},
                                           Expected{"arrow@2x.png", 40, 72, true},
                                           Expected{"Glint@2x.png", 582, 156, true}),
                          [] (const testing::TestParamInfo<Expected>& info)
                          {
                              // GoogleTest takes only letters, digits and underscores in a test
                              // name, so the dot has to go: slider.png becomes slider_png.
                              return juce::File::createLegalFileName (info.param.name)
                                  .replaceCharacter ('.', '_')
                                  .replace ("@", "_at_")
                                  .toStdString();
                          });

// The mean difference, in levels of 255 over the four channels (colours weighted by
// coverage), between a single-size picture and its double-size one brought down to the
// same size by averaging each 2 x 2 block.
double mean_difference_from_double (const juce::Image& single, const juce::Image& twice)
{
    double total = 0.0;
    for (int y = 0; y < single.getHeight(); ++y)
        for (int x = 0; x < single.getWidth(); ++x)
        {
            double sum[4]{};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    // Single pixel (3, 5) stands for the block of columns 6 and 7, rows 10 and 11.
                    const auto c = twice.getPixelAt (2 * x + dx, 2 * y + dy);
                    const auto a = c.getFloatAlpha();
                    // Weighting by alpha keeps the colour stored in a clear pixel from counting.
                    // Two opaque pixels of red 200 beside two clear ones sum to 400, or 100 on
                    // average, as does one half-covered pixel of red 200.
                    sum[0] += c.getRed() * a;
                    sum[1] += c.getGreen() * a;
                    sum[2] += c.getBlue() * a;
                    sum[3] += c.getAlpha();
                }
            const auto c = single.getPixelAt (x, y);
            const auto a = c.getFloatAlpha();
            total += std::abs (sum[0] / 4.0 - c.getRed() * a) + std::abs (sum[1] / 4.0 - c.getGreen() * a) +
                     std::abs (sum[2] / 4.0 - c.getBlue() * a) + std::abs (sum[3] / 4.0 - c.getAlpha());
        }
    // Two empty images give 0 / 0, which is not a number and fails both the upper-bound and the
    // lower-bound checks below.
    return total / (4.0 * single.getWidth() * single.getHeight());
}

TEST (DoubleSizePictures, ShowTheSameArtworkAsTheSingleSize)
{
    // The bound sits well below what a picture shifted by one pixel or drawn at the wrong
    // size gives; the microphone is set by hand at the single size, hence its own bound.
    const std::pair<const char*, double> cases[]{{"background", 1.0},
                                                 {"slider", 1.0},
                                                 {"Room1_button", 1.0},
                                                 {"Room2_button", 1.0},
                                                 {"Room3_button", 1.0},
                                                 {"microphone", 15.0},
                                                 {"arrow", 1.0},
                                                 {"Glint", 0.2}};
    for (const auto& [name, bound] : cases)
    {
        const auto single = load ((juce::String (name) + ".png").toRawUTF8());
        const auto twice = load ((juce::String (name) + "@2x.png").toRawUTF8());
        // The blocks only line up at exactly double size; outside the picture getPixelAt would
        // return clear pixels and distort the mean.
        ASSERT_EQ (twice.getBounds(), single.getBounds() * 2) << name;
        EXPECT_LT (mean_difference_from_double (single, twice), bound) << name;
    }

    // And what the bound catches: the background one pixel off.
    juce::Image moved (juce::Image::RGB, 2200, 898, true);
    {
        // The inner block ends the Graphics object, so drawing is finished before the pixels of
        // moved are read.
        juce::Graphics g (moved);
        // Two pixels at double size are one at single size. The two columns left bare on the left
        // stay black, as the image was created cleared.
        g.drawImageAt (load ("background@2x.png"), 2, 0);
    }
    EXPECT_GT (mean_difference_from_double (load ("background.png"), moved), 1.0);
}

TEST (KnobStrip, EveryFrameDrawsOnlyInsideTheKnobBox)
{
    const auto strip = load ("slider.png");
    ASSERT_EQ (strip.getHeight(), frames * frame_height);
    const juce::Rectangle<int> box (14, 16, 65, 53); // columns 14..78, rows 16..68

    for (int n = 0; n < frames; ++n)
    {
        int stray = 0, inside = 0;
        for (int y = 0; y < frame_height; ++y)
            for (int x = 0; x < frame_width; ++x)
            {
                // Frames are stacked downwards, so frame 2 starts at row 2 * 89 = 178.
                const auto alpha = strip.getPixelAt (x, n * frame_height + y).getAlpha();
                if (alpha == 0)
                    continue;
                if (box.contains (x, y))
                    ++inside;
                else
                    ++stray;
            }
        EXPECT_EQ (stray, 0) << "frame " << n;
        // The box holds 65 * 53 = 3445 pixels; asking for more than 1000 of them makes a blank or
        // nearly blank frame fail.
        EXPECT_GT (inside, 1000) << "frame " << n;
    }
}

TEST (KnobStrip, TheKnobTurnsFromFrameToFrame)
{
    const auto strip = load ("slider.png");
    auto frame = [&strip] (int n) { return strip.getClippedImage ({0, n * frame_height, frame_width, frame_height}); };
    EXPECT_FALSE (same_pixels (frame (0), frame (64)));
    EXPECT_FALSE (same_pixels (frame (64), frame (128)));
    // First against last catches a knob that goes full circle and ends where it began.
    EXPECT_FALSE (same_pixels (frame (0), frame (128)));
}

TEST (TwoStatePictures, TheirHalvesDiffer)
{
    for (const auto* name : {"Room1_button.png", "Room2_button.png", "Room3_button.png", "microphone.png", "arrow.png"})
    {
        const auto image = load (name);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_FALSE (same_pixels (half (image, 0), half (image, 1))) << name;
    }
}

TEST (TwoStatePictures, RoomButtonsShowTheirCaptionInTheVisibleRows)
{
    // The window shows each 37 x 25 half centred in a 37 x 12 button: rows 6 to 17.
    for (const auto* name : {"Room1_button.png", "Room2_button.png", "Room3_button.png"})
    {
        const auto image = load (name);
        for (int h = 0; h < 2; ++h)
        {
            // Counts drawn pixels by where they fall: rows 6 to 17 are seen, while rows 0 to 5 and
            // 18 to 24 are cut off and must stay clear.
            int visible = 0, hidden = 0;
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 37; ++x)
                    if (image.getPixelAt (x, h * 25 + y).getAlpha() != 0)
                        ++((y >= 6 && y < 18) ? visible : hidden);
            // 37 * 6 = 222 is half of the 444 pixels in the visible rows, so the caption needs a
            // well-filled ground and not just a few strokes.
            EXPECT_GT (visible, 37 * 6) << name << " half " << h;
            EXPECT_EQ (hidden, 0) << name << " half " << h;
        }
    }
    EXPECT_FALSE (same_pixels (load ("Room1_button.png"), load ("Room2_button.png")));
    EXPECT_FALSE (same_pixels (load ("Room2_button.png"), load ("Room3_button.png")));
}

TEST (Glint, IsWhiteAtMostFiveOfTwoHundredFiftyFive)
{
    for (const auto* name : {"Glint.png", "Glint@2x.png"})
    {
        const auto glint = load (name);
        ASSERT_TRUE (glint.isValid());
        int lit = 0;
        for (int y = 0; y < glint.getHeight(); ++y)
            for (int x = 0; x < glint.getWidth(); ++x)
            {
                const auto alpha = glint.getPixelAt (x, y).getAlpha();
                // An alpha of 5 out of 255 is about 2 % coverage.
                EXPECT_LE (alpha, 5) << x << ", " << y;
                if (alpha > 0)
                    ++lit;
            }
        // A wholly clear picture would meet the upper limit too, so at least one pixel has to be
        // lit.
        EXPECT_GT (lit, 0) << name;
    }
}
