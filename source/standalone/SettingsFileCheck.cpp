#include "SettingsFileCheck.h"
#include "SettingsValueChecks.h"
#include "StateXml.h"

#include <fstream>
#include <vector>

namespace Standalone
{
namespace
{
// The tags juce::PropertiesFile writes and reads.
constexpr const char* file_tag = "PROPERTIES";
constexpr const char* value_tag = "VALUE";

std::optional<juce::String> read_whole_file (const std::filesystem::path& file, std::vector<char>& contents)
{
    std::error_code error;
    const auto status = std::filesystem::status (file, error);
    if (status.type() == std::filesystem::file_type::directory)
        return juce::String ("it is a folder, not a file");
    if (error)
        return "it cannot be examined (" + juce::String (error.message()) + ")";
    if (status.type() != std::filesystem::file_type::regular)
        return juce::String ("it is not a regular file");

    const auto size = std::filesystem::file_size (file, error);
    if (error)
        return "it cannot be examined (" + juce::String (error.message()) + ")";
    if (size > max_settings_file_bytes)
        return "it is " + juce::String ((double) size / (1024.0 * 1024.0), 1) + " MiB, far larger than any settings";

    // Read no more than was measured, plus one byte to notice a file that grew since.
    std::ifstream stream (file, std::ios::binary);
    contents.resize ((std::size_t) size + 1);
    stream.read (contents.data(), (std::streamsize) contents.size());
    if (stream.bad() || (std::uintmax_t) stream.gcount() != size)
        return juce::String ("it cannot be read");
    contents.resize ((std::size_t) size);
    return std::nullopt;
}

// The values the wrapper reads as a single number or block, with what is wrong if one is not.
struct Scalar
{
    const char* name;
    bool (*is_usable) (const juce::String&);
    const char* fault;
};
constexpr Scalar scalars[] {
    { "filterState", is_usable_state_block, "its saved plug-in state is damaged" },
    { "shouldMuteInput", is_usable_flag, "its input mute setting is damaged" },
    { "windowX", is_usable_window_position, "its window position is damaged" },
    { "windowY", is_usable_window_position, "its window position is damaged" },
};

// A value's text is its child element, if it has one, else its "val" attribute.
std::optional<juce::String> find_value_fault (const juce::XmlElement& value)
{
    const auto name = value.getStringAttribute ("name");
    if (! value.hasTagName (value_tag) || name.isEmpty() || value.getNumChildElements() > 1)
        return juce::String ("it is not a settings file");

    const auto* element = value.getFirstChildElement();
    const auto text = value.getStringAttribute ("val");

    // Every value is parsed as XML again when the settings are saved, by JUCE's reader, which
    // gives up at once on text that does not start with a tag: one that does must be well-formed.
    std::unique_ptr<juce::XmlElement> parsed;
    if (element == nullptr && text.trimStart().startsWithChar ('<'))
    {
        parsed = parse_state_xml (text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (parsed == nullptr)
            return "its value \"" + name + "\" is damaged";
        element = parsed.get();
    }

    if (name == "audioSetup")
    {
        // Empty when no device could be opened.
        if ((element == nullptr && text.isNotEmpty()) || (element != nullptr && ! is_usable_device_setup (*element)))
            return juce::String ("its audio device settings are damaged");
        return std::nullopt;
    }
    for (const auto& scalar : scalars)
        if (name == scalar.name && (element != nullptr || ! scalar.is_usable (text)))
            return juce::String (scalar.fault);
    // Anything else (the last state file chosen) is only kept and shown.
    return std::nullopt;
}
} // namespace

std::optional<juce::String> find_settings_fault (const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::status (file, error).type() == std::filesystem::file_type::not_found)
        return std::nullopt;

    std::vector<char> contents;
    if (auto fault = read_whole_file (file, contents))
        return fault;

    const auto settings = parse_state_xml (contents.data(), contents.size());
    if (settings == nullptr || ! settings->hasTagName (file_tag))
        return juce::String ("it is not a settings file");
    for (const auto* value : settings->getChildIterator())
        if (auto fault = find_value_fault (*value))
            return fault;
    return std::nullopt;
}
} // namespace Standalone
