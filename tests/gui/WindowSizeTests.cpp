// The window's size: the sizes the user can pick, the settings file that keeps the choice
// (missing, damaged or hostile files included), the editor taking each size with its body
// filling it, a host's scale on top, and the double-size artwork where pixels are dense.

#include "WindowTestSupport.h"
#include "gui/WindowScale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Every test of this program keeps its settings in a private folder, never the user's.
class PrivateSettingsFolder : public testing::Environment
{
public:
    void SetUp() override
    {
        folder.getFile().createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

private:
    juce::TemporaryFile folder;
};

[[maybe_unused]] auto* const private_settings = testing::AddGlobalTestEnvironment (new PrivateSettingsFolder);

struct Size
{
    int percent, width, height;
};

constexpr Size sizes[]{{100, 880, 359}, {125, 1100, 449}, {150, 1320, 539}, {200, 1760, 718}};

// The area a host's frame must hold for the editor: the editor's bounds as its parent sees
// them, with any transform the host's scale put on it (what JUCE's VST3 and LV2 wrappers
// report).
juce::Rectangle<int> size_in_host (AudioPluginAudioProcessorEditor& editor)
{
    juce::Component frame;
    frame.addChildComponent (editor);
    const auto area = frame.getLocalArea (&editor, editor.getLocalBounds());
    frame.removeChildComponent (&editor);
    return area;
}

class SettingsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile ("LOFTMERE").getChildFile ("window.settings");
    }

    juce::TemporaryFile folder;
    juce::File file;
};
} // namespace

TEST (WindowScale, EachChoiceHasItsSizeAndOthersTheDefault)
{
    for (const auto& size : sizes)
    {
        EXPECT_EQ (WindowScale::width_at (size.percent), size.width) << size.percent;
        EXPECT_EQ (WindowScale::height_at (size.percent), size.height) << size.percent;
    }
    for (const auto percent : {0, -100, 99, 175, 400, std::numeric_limits<int>::max()})
    {
        EXPECT_EQ (WindowScale::valid_or_default (percent), 100) << percent;
        EXPECT_EQ (WindowScale::width_at (percent), 880) << percent;
    }
}

TEST (WindowScale, ReadsOnlyAChoiceWrittenExactly)
{
    const std::pair<const char*, int> cases[]{{"125", 125},
                                              {"200", 200},
                                              {"150", 150},
                                              {"", 100},
                                              {" 150", 100},
                                              {"150 ", 100},
                                              {"150abc", 100},
                                              {"1.5e2", 100},
                                              {"0x96", 100},
                                              {"-150", 100},
                                              {"99999999999999999999", 100},
                                              {"nan", 100}};
    for (const auto& [text, percent] : cases)
        EXPECT_EQ (WindowScale::parse (text), percent) << text;
}

TEST (WindowScale, SettingsLiveUnderTheConfigFolder)
{
    const auto* config = std::getenv ("XDG_CONFIG_HOME");
    ASSERT_NE (config, nullptr);
    EXPECT_EQ (WindowScale::settings_file(),
               juce::File (config).getChildFile ("LOFTMERE").getChildFile ("window.settings"));
}

TEST_F (SettingsFile, KeepsEachChoiceAndGivesTheDefaultWithoutAFile)
{
    EXPECT_EQ (WindowScale::load (file), 100);
    for (const auto& size : sizes)
    {
        ASSERT_TRUE (WindowScale::store (size.percent, file));
        EXPECT_EQ (WindowScale::load (file), size.percent);
    }
}

TEST_F (SettingsFile, ReadsTheWrittenShapeWithAnySpacing)
{
    const std::pair<const char*, int> cases[]{
        {"<PROPERTIES><VALUE name=\"windowScale\" val=\"125\"/></PROPERTIES>", 125},
        {"\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PROPERTIES>\r\n\t<VALUE  name=\"other\"\tval=\"x.y-1\" />"
         "<VALUE name=\"windowScale\" val=\"150\"/>\n</PROPERTIES>\n\n",
         150},
        {"<PROPERTIES></PROPERTIES>", 100}};
    for (const auto& [text, percent] : cases)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_EQ (WindowScale::load (file), percent) << text;
    }
}

TEST_F (SettingsFile, DamagedOrHostileFilesGiveTheDefault)
{
    const std::string valid =
        "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"windowScale\" val=\"200\"/></PROPERTIES>";
    auto with = [&valid] (const std::string& from, const std::string& to)
    {
        auto text = valid;
        text.replace (text.find (from), from.size(), to);
        return text;
    };
    const std::pair<const char*, std::string> cases[]{
        {"binary noise", "\x89\x01\xff\xfe garbage"},
        {"truncated", valid.substr (0, 50)},
        {"value not a choice", with ("200", "175")},
        {"value with a tail", with ("200", "200px")},
        {"value with spaces", with ("200", " 200 ")},
        {"huge value", with ("200", "1e999999")},
        {"wrong element", with ("<PROPERTIES>", "<SETTINGS>")},
        {"text after the end", valid + "<VALUE name=\"windowScale\" val=\"150\"/>"},
        {"value in a child element", with ("val=\"200\"/>", "><x>200</x></VALUE>")},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaa\">]><PROPERTIES>&a;&a;</PROPERTIES>"},
        {"JUCE's binary format", "PROP\x7f\xff\xff\xff"},
        {"JUCE's compressed format", "CPRP\x1f\x8b\x08\x00"},
        {"too long to be settings", valid + std::string (20000, ' ')},
        {"empty", ""},
        // Both keep JUCE's XML parser busy for ever.
        {"malformed UTF-8 in a declaration",
         "<?xml\x10i\"TF-?>\n\n<PROPERTIES>\x85" + std::string (41, 'F') + "<?xml\xa3rsion0\"?>F"},
        {"unnamed tags",
         "<??>\n\n<PROPERTIES>\n  <VALUE name=\"windowScale\" val=\"200\"/>\n< name=\"windowScale\" v" +
             std::string (22, 'C') + "<??>\n\nC"}};
    for (const auto& [name, content] : cases)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (content.data(), content.size())) << name;
        EXPECT_EQ (WindowScale::load (file), 100) << name;
    }

    // A choice stored over a damaged file replaces it.
    ASSERT_TRUE (WindowScale::store (150, file));
    EXPECT_EQ (WindowScale::load (file), 150);
}

TEST_F (SettingsFile, SomethingElseAtThePathIsNeitherReadNorReplaced)
{
    // A folder.
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (WindowScale::load (file), 100);
    EXPECT_FALSE (WindowScale::store (150, file));
    EXPECT_TRUE (file.isDirectory());
    ASSERT_TRUE (file.deleteRecursively());

    // A pipe nobody writes to: reading it would wait for ever.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (WindowScale::load (file), 100);
    EXPECT_FALSE (WindowScale::store (150, file));
    ASSERT_TRUE (file.deleteFile());

    // A file where the folder should be.
    ASSERT_TRUE (file.getParentDirectory().deleteRecursively());
    ASSERT_TRUE (file.getParentDirectory().replaceWithText ("not a folder"));
    EXPECT_FALSE (WindowScale::store (150, file));
    EXPECT_EQ (WindowScale::load (file), 100);
}

TEST (WindowSize, EditorTakesEachSizeAndItsBodyFillsIt)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    for (const auto& size : sizes)
    {
        editor.show_window_scale (size.percent);
        EXPECT_EQ (editor.window_scale(), size.percent);
        EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (size.width, size.height)) << size.percent;
        EXPECT_EQ (size_in_host (editor), juce::Rectangle<int> (size.width, size.height)) << size.percent;
        EXPECT_EQ (editor.size_key.getButtonText(), juce::String (size.percent) + " %");

        // The body covers exactly the whole window.
        const auto body = editor.getLocalArea (&editor.body, editor.body.getLocalBounds().toFloat());
        EXPECT_NEAR (body.getX(), 0.0f, 1.0e-3f) << size.percent;
        EXPECT_NEAR (body.getY(), 0.0f, 1.0e-3f) << size.percent;
        EXPECT_NEAR (body.getRight(), (float)size.width, 1.0e-3f) << size.percent;
        EXPECT_NEAR (body.getBottom(), (float)size.height, 1.0e-3f) << size.percent;

        // And the part in the top right corner lands there.
        const auto key = editor.getLocalArea (&editor.body, editor.size_key.getBounds());
        EXPECT_TRUE (editor.getLocalBounds().contains (key)) << size.percent;
        EXPECT_GT (key.getRight(), size.width * 9 / 10) << size.percent;
    }
}

TEST (WindowSize, MenuOffersEachSizeWithTheOneInUseTicked)
{
    int picked = 0;
    const auto menu = window_size_menu (150, [&picked] (int percent) { picked = percent; });
    std::vector<int> offered;
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        const auto& entry = item.getItem();
        if (entry.isSectionHeader)
            continue;
        offered.push_back (entry.itemID);
        EXPECT_EQ (entry.isTicked, entry.itemID == 150) << entry.itemID;
        EXPECT_EQ (entry.text, juce::String (entry.itemID) + " %");
        ASSERT_TRUE (entry.action != nullptr);
        entry.action();
        EXPECT_EQ (picked, entry.itemID);
    }
    EXPECT_EQ (offered, (std::vector<int>{100, 125, 150, 200}));
}

TEST (WindowSize, ChosenSizeOpensInTheNextWindowAndDamagedSettingsGiveTheDefault)
{
    const auto file = WindowScale::settings_file();
    OpenWindow window (5);
    EXPECT_EQ (window.editor->window_scale(), 100);

    window.editor->choose_window_scale (150);
    EXPECT_TRUE (file.existsAsFile());
    window.open();
    EXPECT_EQ (window.editor->window_scale(), 150);
    EXPECT_EQ (window.editor->getLocalBounds(), juce::Rectangle<int> (1320, 539));

    // An editor of another instance opens at it too.
    AudioPluginAudioProcessor other;
    {
        AudioPluginAudioProcessorEditor second (other);
        EXPECT_EQ (second.window_scale(), 150);
    }

    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"windowScale\" val=\"150%\"/>"));
    window.open();
    EXPECT_EQ (window.editor->window_scale(), 100);
    EXPECT_EQ (window.editor->getLocalBounds(), juce::Rectangle<int> (880, 359));
    file.deleteFile();
}

TEST (WindowSize, HostScaleMultipliesTheChosenSize)
{
    struct Case
    {
        int percent;
        float host_scale;
        int width, height;
    };
    const Case cases[]{{100, 1.0f, 880, 359},
                       {100, 2.0f, 1760, 718},
                       {125, 1.5f, 1650, 674},
                       {200, 1.25f, 2200, 898},
                       {150, 2.0f, 2640, 1078}};
    OpenWindow window (5);
    auto& editor = *window.editor;
    for (const auto& c : cases)
    {
        editor.setScaleFactor (c.host_scale);
        editor.show_window_scale (c.percent);
        const auto area = size_in_host (editor);
        EXPECT_NEAR (area.getWidth(), c.width, 1) << c.percent << " x " << c.host_scale;
        EXPECT_NEAR (area.getHeight(), c.height, 1) << c.percent << " x " << c.host_scale;
        // The user's choice stays the editor's own size; the host's scale is on top of it.
        EXPECT_EQ (editor.getLocalBounds(),
                   juce::Rectangle<int> (WindowScale::width_at (c.percent), WindowScale::height_at (c.percent)));
    }
}

TEST (WindowSize, DoubleSizeArtworkIsPickedWherePixelsAreDense)
{
    const ScaledImage picture (juce::Image (juce::Image::ARGB, 4, 2, true),
                               juce::Image (juce::Image::ARGB, 8, 4, true));
    // 100 % and 125 % on an ordinary screen use the single size; 150 %, 200 % and any host
    // scale above one the double.
    const std::pair<float, int> cases[]{{0.8f, 1}, {1.0f, 1}, {1.2f, 2}, {1.6f, 2}, {2.0f, 2}, {3.2f, 2}};
    for (const auto& [scale, unit] : cases)
    {
        EXPECT_EQ (picture.pixels_per_unit (scale), unit) << scale;
        EXPECT_EQ (picture.for_scale (scale).getWidth(), 4 * unit) << scale;
    }
    // Without a double-size picture, the single one everywhere.
    const ScaledImage single_only (juce::Image (juce::Image::ARGB, 4, 2, true));
    EXPECT_EQ (single_only.pixels_per_unit (2.0f), 1);
}

TEST (WindowSize, WindowDrawnAtTwiceItsPixelsShowsTheDoubleSizeArtwork)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    // At 125 % on a screen of two pixels per point the double-size background shows pixel
    // for pixel wherever no part covers it.
    editor.show_window_scale (125);
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f);
    ASSERT_EQ (shot.getWidth(), 2200);
    ASSERT_EQ (shot.getHeight(), 898);

    const auto& twice = editor.background.for_scale (2.0f);
    const auto& single = editor.background.layout_picture();
    ASSERT_EQ (twice.getWidth(), 2200);
    int like_double = 0, like_stretched_single = 0, points = 0;
    for (int y = 860; y < 896; y += 3)
        for (int x = 10; x < 2000; x += 37)
        {
            ++points;
            const auto drawn = shot.getPixelAt (x, y).getARGB();
            like_double += drawn == twice.getPixelAt (x, y).getARGB() ? 1 : 0;
            like_stretched_single += drawn == single.getPixelAt (x / 2, y / 2).getARGB() ? 1 : 0;
        }
    EXPECT_EQ (like_double, points);
    EXPECT_LT (like_stretched_single, points / 2);
}
