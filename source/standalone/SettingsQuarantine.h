#pragma once

#include <filesystem>
#include <optional>

namespace Standalone
{
// Moves a settings file the Standalone cannot use out of the way, so that the next start does
// not meet it again, while keeping it for the user: into the same folder under the first free
// name of "<name>.bad", "<name>.bad-2" ... "<name>.bad-99". It is renamed, never opened, so it
// may be anything (a folder, a FIFO). Returns where it went, or nothing when it could not be
// moved (no free name, a folder the user may not write to).
std::optional<std::filesystem::path> move_settings_aside (const std::filesystem::path& file);
} // namespace Standalone
