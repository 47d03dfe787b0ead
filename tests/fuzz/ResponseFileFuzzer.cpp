// Fuzzes the user's own response files and their copy in sessions: whatever bytes a file
// holds, reading it never crashes or takes unbounded memory, and what is accepted is playable
// (1, 2 or 4 channels, at least 16 frames, a rate in range, finite samples) and comes back
// unchanged through a session's copy.

#include "FuzzCheck.h"
#include "UserResponse.h"

#include <cmath>
#include <cstring>

namespace
{
// The reader picks the format by the file's name, so the name follows the bytes' magic.
juce::String extension_for (const uint8_t* data, size_t size)
{
    const auto starts = [&] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };
    return starts ("FORM") ? ".aiff" : starts ("fLaC") ? ".flac" : starts ("OggS") ? ".ogg" : ".wav";
}

juce::File folder()
{
    static const juce::File instance = []
    {
        // JUCE stays up for the whole process: the fuzzer ends with exit().
        juce::initialiseJuce_GUI();
        auto f = juce::File::createTempFile ("loftmere-response-fuzz");
        f.createDirectory();
        return f;
    }();
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = folder().getChildFile ("response" + extension_for (data, size));
    file.replaceWithData (data, size);
    const auto result = user_response::read_file (file);
    file.deleteFile();
    if (result.response == nullptr)
    {
        check (result.error.isNotEmpty());
        return 0;
    }

    const auto& recording = result.response->recording;
    const auto channels = recording.channels.size();
    check (channels == 1 || channels == 2 || channels == 4);
    check (result.response->frames() >= user_response::shortest);
    check (recording.sample_rate >= user_response::lowest_rate && recording.sample_rate <= user_response::highest_rate);
    for (const auto& channel : recording.channels)
    {
        check (channel.size() == result.response->frames());
        for (const auto x : channel)
            check (std::isfinite (x));
    }
    check (std::isfinite (result.response->loudness_gain) && result.response->loudness_gain > 0.0);

    const auto copy = user_response::from_state (user_response::to_state (*result.response));
    check (copy.response != nullptr);
    check (copy.response->recording.channels == recording.channels);
    return 0;
}
