#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Where loftmere-render writes its results: the audio file and the saved state. A target is
// replaced as a whole or not at all: the new content goes to a new file in the same folder,
// every write checked, and is renamed over the target only once it is all on disk. A folder
// or anything else that is not a regular file is never replaced. Message thread.

// Whether `target` may be replaced: it is a regular file or does not exist yet, in a folder
// that exists. The result's message says why not.
juce::Result check_output_target (const juce::File& target);

// Whether two names lead to the same file: the same file through links or other spellings of
// its path, or the same path for a file not made yet.
bool is_same_file (const juce::File& a, const juce::File& b);

class ReplacementFile
{
public:
    // Makes the new file next to `target` (next to the file a link points at: the link stays).
    explicit ReplacementFile (const juce::File& target);
    ~ReplacementFile();

    // Whether the new file could be made; if not, why (writing to it then fails too).
    juce::Result opened() const;

    // A stream into the new file, for an owner that deletes it (an AudioFormatWriter); it must
    // be gone before commit(). A failed write is remembered and reported by commit().
    std::unique_ptr<juce::OutputStream> create_stream();

    // Puts the new file in place of the target. On failure the target is as it was, the
    // result's message says what failed, and the new file goes with this object.
    juce::Result commit();

    // Writes `size` bytes and commits them.
    juce::Result write_and_commit (const void* data, size_t size);

private:
    class Stream;

    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    int descriptor = -1;
    juce::String failure;
};
