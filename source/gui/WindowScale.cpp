#include "WindowScale.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>
#include <filesystem>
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

// Only a small regular file whose text starts as XML is handed to the reader: a folder, a
// pipe or device (which could block), a huge file or the reader's binary and compressed
// formats give the default instead.
bool looks_readable (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (!std::filesystem::is_regular_file (path, error) || error)
        return false;
    const auto size = std::filesystem::file_size (path, error);
    if (error || size == 0 || size > largest_settings_file)
        return false;
    return file.loadFileAsString().trimStart().startsWithChar ('<');
}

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

int parse (const juce::String& text) noexcept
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
    if (!looks_readable (file))
        return default_percent;
    juce::PropertiesFile settings (file, settings_options());
    return parse (settings.getValue (scale_key));
}

bool store (int percent, const juce::File& file)
{
    // A folder, pipe or device standing where the file goes is left alone; a damaged file is
    // replaced rather than read.
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    const auto status = std::filesystem::status (path, error);
    if (std::filesystem::exists (status) && !std::filesystem::is_regular_file (status))
        return false;
    if (!file.getParentDirectory().createDirectory())
        return false;
    if (file.existsAsFile() && !looks_readable (file) && !file.deleteFile())
        return false;
    juce::PropertiesFile settings (file, settings_options());
    settings.setValue (scale_key, valid_or_default (percent));
    return settings.save();
}
} // namespace WindowScale
