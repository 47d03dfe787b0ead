/*
 * Replaces a file by writing a hidden neighbour and renaming it over the target. The constructor
 * settles the real target and opens the neighbour, streams write through the shared descriptor,
 * and commit() flushes, closes and renames. All of them share one failure text: the first error
 * sets it, later steps see it and stop, and commit() returns it.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::filesystem::path path_of (const juce::File& file) { return file.getFullPathName().toStdString(); }

// The file a name leads to, links followed as far as they exist.
std::filesystem::path resolved (const juce::File& file)
{
    // weakly_canonical resolves the part of the path that exists and appends the rest, so a file
    // not made yet still gets a usable path. If resolving fails, the name is used as given.
    std::error_code error;
    auto path = std::filesystem::weakly_canonical (path_of (file), error);
    return error ? path_of (file) : path;
}

// Call this straight after the system call that failed, since another call may change errno.
juce::String system_error() { return juce::String (std::strerror (errno)); }
} // namespace

juce::Result check_output_target (const juce::File& target)
{
    const auto path = resolved (target);
    std::error_code error;
    switch (std::filesystem::status (path, error).type())
    {
        case std::filesystem::file_type::regular:
            return juce::Result::ok();
        case std::filesystem::file_type::not_found:
        {
            // A missing file is fine only if its folder exists, because the new file is created
            // there; folders are not made on the way.
            const auto folder = path.parent_path();
            if (std::filesystem::is_directory (folder, error))
                return juce::Result::ok();
            return juce::Result::fail ("there is no folder " + juce::String (folder.string()));
        }
        case std::filesystem::file_type::directory:
            return juce::Result::fail ("it is a folder, not a file");
        case std::filesystem::file_type::none:
            return juce::Result::fail (juce::String (error.message()));
        default:
            return juce::Result::fail ("it is not a regular file (a device, a pipe or a socket)");
    }
}

bool is_same_file (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    // This compares the files themselves, so two hard links match although their paths differ. It
    // reports an error when a file is missing, and then the resolved paths decide.
    if (std::filesystem::equivalent (path_of (a), path_of (b), error))
        return true;
    return resolved (a) == resolved (b);
}

// Borrows the descriptor and failure text of its ReplacementFile, so it must not outlive it.
// Destroying a stream does not close the descriptor; commit() or the owner's destructor does.
class ReplacementFile::Stream final : public juce::OutputStream
{
public:
    explicit Stream (ReplacementFile& file) : file (file) {}

    // Nothing is buffered here, each write goes straight to the descriptor, so there is nothing to
    // flush.
    void flush() override {}

    juce::int64 getPosition() override { return position; }

    // Audio writers seek back to complete their header once the length is known, which is why a
    // position can be set.
    bool setPosition (juce::int64 new_position) override
    {
        if (!usable())
            return false;
        if (::lseek (file.descriptor, (off_t)new_position, SEEK_SET) < 0)
            return fail();
        position = new_position;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        if (!usable())
            return false;
        const auto* bytes = static_cast<const char*> (data);
        // The system may take fewer bytes than offered, so the loop carries on with the rest. A
        // call interrupted by a signal before it wrote anything is simply repeated.
        while (size > 0)
        {
            const auto written = ::write (file.descriptor, bytes, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return fail();
            // Without this case a write that takes nothing would repeat forever.
            if (written == 0)
            {
                file.failure = "the file took no more bytes";
                return false;
            }
            bytes += written;
            size -= (size_t)written;
            position += written;
        }
        return true;
    }

private:
    // After one failure, further writes and seeks are refused, which keeps the first reason for
    // commit().
    bool usable() const { return file.descriptor >= 0 && file.failure.isEmpty(); }

    bool fail()
    {
        file.failure = system_error();
        return false;
    }

    ReplacementFile& file;
    juce::int64 position = 0;
};

ReplacementFile::ReplacementFile (const juce::File& requested_target)
    : target (juce::String (resolved (requested_target).string()))
{
    const auto check = check_output_target (target);
    if (check.failed())
    {
        failure = check.getErrorMessage();
        return;
    }

    // The same folder means the same file system, which rename() needs. When the constructor
    // returns early this stays null, and commit() reaches it only without a failure.
    temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    const auto name = temporary->getFile().getFullPathName();
    // O_EXCL makes the call fail if the name is already taken, so no existing file is written
    // into. The umask narrows the mode 0666 for a new target.
    descriptor = ::open (name.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        failure = system_error();
        return;
    }
    // A file that is replaced keeps its permissions.
    struct stat existing;
    // The mask drops the file type bits, so a mode of 0100640 gives 0640. When there is no target
    // yet, stat fails and the mode from open stays.
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        ::fchmod (descriptor, existing.st_mode & 07777);
}

ReplacementFile::~ReplacementFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
    // The TemporaryFile removes the new file if it was never renamed into place.
}

juce::Result ReplacementFile::opened() const
{
    return failure.isEmpty() ? juce::Result::ok() : juce::Result::fail (failure);
}

std::unique_ptr<juce::OutputStream> ReplacementFile::create_stream() { return std::make_unique<Stream> (*this); }

juce::Result ReplacementFile::commit()
{
    if (descriptor >= 0)
    {
        // The data must reach the disk before the rename; otherwise a crash could leave the
        // target's name on incomplete content. The close below happens even after a failure.
        if (failure.isEmpty() && ::fsync (descriptor) != 0)
            failure = system_error();
        if (::close (descriptor) != 0 && failure.isEmpty())
            failure = system_error();
        // Keeps the destructor from closing the number again, when it might belong to another
        // file.
        descriptor = -1;
    }
    if (failure.isEmpty())
    {
        // Checked once more: what was a file when the work began may be a folder by now.
        const auto check = check_output_target (target);
        if (check.failed())
            failure = check.getErrorMessage();
        else if (::rename (temporary->getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) !=
                 0)
            failure = system_error();
    }
    return opened();
}

juce::Result ReplacementFile::write_and_commit (const void* data, size_t size)
{
    // The result can be dropped because a failed write is held in failure. The stream is destroyed
    // at the end of this statement, before commit().
    create_stream()->write (data, size);
    return commit();
}
