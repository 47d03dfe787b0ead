/*
 * Decides from the text alone whether saved settings values are well-formed and in range. Numbers
 * go through std::from_chars, which ignores the locale and skips no leading spaces, and must use
 * up the whole text. The state block check compares the stated size with the length of the data,
 * so nothing is decoded or allocated for it.
 */
#include "SettingsValueChecks.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace Standalone
{
namespace
{
constexpr double max_sample_rate = 768000.0;
constexpr std::int64_t max_buffer_size = 16384;
constexpr int max_channel_mask_length = 256;
constexpr std::int64_t max_window_position = 1000000;

// The characters MemoryBlock::toBase64Encoding writes; its reader silently takes others as 0.
bool is_base64_character (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
}

// The whole text as a number, nothing before or after it.
template <typename Number> bool read_number (const juce::String& text, Number& value)
{
    const std::string_view digits (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars (digits.data(), end, value);
    // Requiring the parse to stop at the end rejects "48000 Hz"; a number too large for the type
    // fails through `error`.
    return ! digits.empty() && error == std::errc() && stop == end;
}

bool integer_within (const juce::String& text, std::int64_t low, std::int64_t high)
{
    std::int64_t value = 0;
    return read_number (text, value) && value >= low && value <= high;
}

bool is_channel_mask (const juce::String& text)
{
    // An empty mask passes, as it holds no character other than 0 and 1.
    return text.length() <= max_channel_mask_length && text.containsOnly ("01");
}
} // namespace

bool is_usable_state_block (const juce::String& text)
{
    const std::string_view block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto dot = block.find ('.');
    // Eight digits already say far more than the largest state taken.
    if (dot == std::string_view::npos || dot == 0 || dot > 8)
        return false;

    std::uint64_t size = 0;
    const auto [stop, error] = std::from_chars (block.data(), block.data() + dot, size);
    // The size is capped before it is multiplied below, so that product cannot overflow.
    if (error != std::errc() || stop != block.data() + dot || size > max_saved_state_bytes)
        return false;

    // Six bits a character, the last one padded with zero bits.
    const auto data = block.substr (dot + 1);
    // Rounds the bits up to whole characters: 3 bytes are 24 bits and need 4, 4 bytes are 32 bits
    // and need 6. A size of 0 needs none, so "0." passes.
    if (data.size() != (size * 8 + 5) / 6)
        return false;
    for (const auto c : data)
        if (! is_base64_character (c))
            return false;
    return true;
}

bool is_usable_device_setup (const juce::XmlElement& setup)
{
    if (! setup.hasTagName ("DEVICESETUP"))
        return false;

    // A missing attribute is accepted; only one that is present has to hold a usable value.
    if (setup.hasAttribute ("audioDeviceRate"))
    {
        double rate = 0.0;
        // from_chars also reads "nan" and "inf", and a NaN would slip past both range comparisons,
        // hence the isfinite test.
        if (! read_number (setup.getStringAttribute ("audioDeviceRate"), rate) || ! std::isfinite (rate) ||
            rate < 0.0 || rate > max_sample_rate)
            return false;
    }
    if (setup.hasAttribute ("audioDeviceBufferSize") &&
        ! integer_within (setup.getStringAttribute ("audioDeviceBufferSize"), 1, max_buffer_size))
        return false;
    for (const auto* mask : { "audioDeviceInChans", "audioDeviceOutChans" })
        if (setup.hasAttribute (mask) && ! is_channel_mask (setup.getStringAttribute (mask)))
            return false;
    return true;
}

bool is_usable_flag (const juce::String& text) { return text == "0" || text == "1"; }

bool is_usable_window_position (const juce::String& text)
{
    return integer_within (text, -max_window_position, max_window_position);
}
} // namespace Standalone
