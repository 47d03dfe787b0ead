#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <optional>

// Whether the Standalone's settings file can be handed to JUCE's standalone wrapper. The
// wrapper reads it with no limits: it blocks on a FIFO, reads a file of any size into memory,
// parses it with an XML reader that can loop on malformed text, and allocates whatever size a
// saved state block states. So the file is looked at first, here, before anything opens it.
namespace Standalone
{
// Far more than the largest settings the Standalone writes (its state plus a device setup).
inline constexpr std::uintmax_t max_settings_file_bytes = 8 * 1024 * 1024;

// Why the file cannot be used, in words for the user ("it is a folder, not a file"), or
// nothing when it can, which includes there being no file yet. Call it before the wrapper
// opens the file, on any thread.
std::optional<juce::String> find_settings_fault (const std::filesystem::path& file);
} // namespace Standalone
