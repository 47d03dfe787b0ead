#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The files loftmere-render reads are named by its user, and a name can lead anywhere: to a
// folder, a device that never ends (/dev/zero), or a pipe that blocks whoever opens it. Only
// regular files are opened, links followed.

// Whether `file` is a regular file; if not, the result's message says what it is.
juce::Result check_regular_file (const juce::File& file);

// Reads all of `file`, a regular file of at most `most_bytes` bytes, refusing a larger one
// before reading it. On failure returns nothing and sets `error` to a message that names the file.
std::optional<juce::MemoryBlock> read_small_file (const juce::File& file, juce::int64 most_bytes, juce::String& error);
