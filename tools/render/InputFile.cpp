/*
 * Guards the opening of files named on the command line. check_regular_file looks at what a name
 * leads to without opening it, and read_small_file relies on that before it opens the file and
 * loads it into memory under a size limit. The limit is tested twice, on the reported size and on
 * the bytes that really arrived.
 */
#include "InputFile.h"

#include <filesystem>

juce::Result check_regular_file (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    switch (status.type())
    {
        case std::filesystem::file_type::regular:
            return juce::Result::ok();
        case std::filesystem::file_type::not_found:
            return juce::Result::fail ("no such file");
        case std::filesystem::file_type::directory:
            return juce::Result::fail ("it is a folder, not a file");
        // The type is none when the status could not be read at all, for example for lack of
        // permission on a folder; only then is the system's message used.
        case std::filesystem::file_type::none:
            return juce::Result::fail (juce::String (error.message()));
        default:
            return juce::Result::fail ("it is not a regular file (a device, a pipe or a socket)");
    }
}

std::optional<juce::MemoryBlock> read_small_file (const juce::File& file, juce::int64 most_bytes, juce::String& error)
{
    const auto failed = [&] (const juce::String& reason)
    {
        error = "cannot read " + file.getFullPathName() + ": " + reason;
        return std::nullopt;
    };
    const juce::int64 mebibyte = 1 << 20;
    // A limit of 16777216 bytes reads as "16 MiB", one of 1000 as "1000 bytes".
    const auto too_large =
        "it is larger than " + (most_bytes % mebibyte == 0 ? juce::String (most_bytes / mebibyte) + " MiB"
                                                           : juce::String (most_bytes) + " bytes");

    const auto kind = check_regular_file (file);
    if (kind.failed())
        return failed (kind.getErrorMessage());
    if (file.getSize() > most_bytes)
        return failed (too_large);

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return failed (stream.getStatus().getErrorMessage());
    // Read no more than one byte past the limit, however much the file has grown since.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (ssize_t)most_bytes + 1);
    // The extra byte tells a file that is too large from one of exactly most_bytes, which is
    // accepted.
    if ((juce::int64)bytes.getSize() > most_bytes)
        return failed (too_large);
    return bytes;
}
