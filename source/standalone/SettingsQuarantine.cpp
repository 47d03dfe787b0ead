/*
 * Tries the numbered names in order and renames the file to the first that nothing occupies. Any
 * lookup result but "not found" counts as taken, because a rename may replace an existing file.
 */
#include "SettingsQuarantine.h"

#include <string>

namespace Standalone
{
namespace
{
constexpr int max_kept_files = 99;

bool name_is_free (const std::filesystem::path& path)
{
    std::error_code error;
    // Not following links: a dangling link still takes the name.
    return std::filesystem::symlink_status (path, error).type() == std::filesystem::file_type::not_found;
}
} // namespace

std::optional<std::filesystem::path> move_settings_aside (const std::filesystem::path& file)
{
    for (int number = 1; number <= max_kept_files; ++number)
    {
        auto kept = file;
        kept += number == 1 ? std::string (".bad") : ".bad-" + std::to_string (number);
        if (! name_is_free (kept))
            continue;
        std::error_code error;
        std::filesystem::rename (file, kept, error);
        // A failed rename ends the search; only a taken name leads to the next number.
        if (error)
            return std::nullopt;
        return kept;
    }
    return std::nullopt;
}
} // namespace Standalone
