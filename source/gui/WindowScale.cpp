#include "WindowScale.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace WindowScale
{
namespace
{
// A settings file holds one short value; anything much bigger is not ours.
constexpr std::uintmax_t largest_settings_file = 16 * 1024;
constexpr const char* scale_key = "windowScale";

juce::PropertiesFile::Options settings_options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "LOFTMERE";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}

// The file's text, if it is a small regular file of plain ASCII: a folder, a pipe or device
// (which could block), a huge file or binary bytes give nothing.
std::optional<std::string> settings_text (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (!std::filesystem::is_regular_file (path, error) || error)
        return {};
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > largest_settings_file)
        return {};

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes) || bytes.getSize() > largest_settings_file)
        return {};
    std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto plain = [] (unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7f); };
    if (!std::all_of (text.begin(), text.end(), plain))
        return {};
    return text;
}

// Reads the settings in exactly the shape juce::PropertiesFile writes them (spacing between
// the tags aside): an optional XML declaration, then <PROPERTIES> holding only
// <VALUE name="..." val="..."/> elements of plain words. Anything else is refused as a whole
// rather than handed to JUCE's XML parser, which some malformed text keeps busy for ever.
class SettingsReader
{
public:
    explicit SettingsReader (std::string_view text) : rest (text) {}

    // The value stored under `key`; empty when the text has any other shape.
    std::string value_of (std::string_view key)
    {
        skip_space();
        take ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        skip_space();
        if (!take ("<PROPERTIES>"))
            return {};
        std::string found;
        for (skip_space(); take ("<VALUE"); skip_space())
        {
            std::string_view name, value;
            if (!take_space() || !take ("name=\"") || !take_word (name) || !take ("\"") || !take_space() ||
                !take ("val=\"") || !take_word (value) || !take ("\""))
                return {};
            skip_space();
            if (!take ("/>"))
                return {};
            if (name == key)
                found = value;
        }
        if (!take ("</PROPERTIES>"))
            return {};
        skip_space();
        return rest.empty() ? found : std::string();
    }

private:
    static bool is_space (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool is_word (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    }

    bool take (std::string_view token)
    {
        if (rest.substr (0, token.size()) != token)
            return false;
        rest.remove_prefix (token.size());
        return true;
    }

    void skip_space()
    {
        while (!rest.empty() && is_space (rest.front()))
            rest.remove_prefix (1);
    }

    bool take_space()
    {
        const auto before = rest.size();
        skip_space();
        return rest.size() < before;
    }

    bool take_word (std::string_view& word)
    {
        size_t length = 0;
        while (length < rest.size() && is_word (rest[length]))
            ++length;
        word = rest.substr (0, length);
        rest.remove_prefix (length);
        return length > 0;
    }

    std::string_view rest;
};

int round_scaled (int length, int percent) noexcept { return (length * percent * 8 + 500) / 1000; }
} // namespace

int valid_or_default (int percent) noexcept
{
    for (const auto choice : choices)
        if (percent == choice)
            return choice;
    return default_percent;
}

int width_at (int percent) noexcept { return round_scaled (layout_width, valid_or_default (percent)); }

int height_at (int percent) noexcept { return round_scaled (layout_height, valid_or_default (percent)); }

int parse (const juce::String& text)
{
    for (const auto choice : choices)
        if (text == juce::String (choice))
            return choice;
    return default_percent;
}

juce::File settings_file()
{
    // The XDG base directory: $XDG_CONFIG_HOME when it names an absolute folder, else ~/.config.
    juce::File config ("~/.config");
    if (const auto* home = std::getenv ("XDG_CONFIG_HOME"); home != nullptr && juce::File::isAbsolutePath (home))
        config = juce::File (home);
    return config.getChildFile ("LOFTMERE").getChildFile ("window.settings");
}

int load (const juce::File& file)
{
    const auto text = settings_text (file);
    if (!text)
        return default_percent;
    return parse (juce::String (SettingsReader (*text).value_of (scale_key)));
}

bool store (int percent, const juce::File& file)
{
    // A folder, pipe or device standing where the file goes is left alone.
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    const auto status = std::filesystem::status (path, error);
    if (std::filesystem::exists (status) && !std::filesystem::is_regular_file (status))
        return false;
    if (!file.getParentDirectory().createDirectory())
        return false;
    // What is there is written anew, never read: only this one value is kept in it.
    if (file.existsAsFile() && !file.deleteFile())
        return false;
    juce::PropertiesFile settings (file, settings_options());
    settings.setValue (scale_key, valid_or_default (percent));
    return settings.save();
}
} // namespace WindowScale
