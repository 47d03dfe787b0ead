// The 23 response files as the plug-in embeds them: names, byte sizes, formats and chunk
// layout, read back with JUCE's WAV reader.

#include "ResourceFiles.h"
#include "ResponseAnalysis.h"
#include "RoomDescriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loftmere::rooms;

namespace
{
// Checks each microphone's response file from two sides. The fixture turns a microphone index into
// a table entry and a path in the responses folder. One test compares what JUCE's reader reports
// with that entry. The other loads the raw bytes, has chunks_of list the RIFF chunks in file
// order, and compares their names, sizes and positions with the same entry.
struct Chunk
{
    std::string id;
    juce::uint32 size;
    juce::int64 offset; // of the payload
};

// Starts at byte 12, after "RIFF", the overall size and "WAVE", which the caller has to check
// itself. A chunk is listed only if its whole 8-byte header lies within the file.
std::vector<Chunk> chunks_of (const juce::MemoryBlock& bytes)
{
    std::vector<Chunk> chunks;
    const auto* data = static_cast<const char*> (bytes.getData());
    juce::int64 at = 12;
    while (at + 8 <= (juce::int64)bytes.getSize())
    {
        const auto size = juce::ByteOrder::littleEndianInt (data + at + 4);
        chunks.push_back ({std::string (data + at, 4), size, at + 8});
        // RIFF pads an odd payload with one byte that its size field leaves out: a payload of 25
        // bytes moves the walk on by 8 + 25 + 1 = 34.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

class ResponseFile : public testing::TestWithParam<int>
{
protected:
    const Microphone& mic() const { return microphone (GetParam()); }
    juce::File file() const { return responses_folder().getChildFile (mic().file_name); }
};

TEST_P (ResponseFile, HasTheTablesSizeAndFormat)
{
    ASSERT_TRUE (file().existsAsFile()) << mic().file_name;
    EXPECT_EQ (file().getSize(), mic().file_bytes);

    const auto reader = open_response (file());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, mic().frames);
    EXPECT_EQ (reader->bitsPerSample, (unsigned)mic().bits);
    EXPECT_FALSE (reader->usesFloatingPointData);
}

TEST_P (ResponseFile, HoldsExactlyTheExpectedChunks)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file().loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    ASSERT_EQ (std::string (data, 4), "RIFF");
    ASSERT_EQ (std::string (data + 8, 4), "WAVE");
    // The RIFF size field counts what follows it, so its own 4 bytes and the 4 of "RIFF" are left
    // out.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + 4), bytes.getSize() - 8);

    const auto chunks = chunks_of (bytes);
    std::vector<std::string> ids;
    for (const auto& c : chunks)
        ids.push_back (c.id);
    const std::vector<std::string> expected =
        mic().bits == 16 ? std::vector<std::string>{"JUNK", "fmt ", "fact", "bext", "acid", "data"}
                         : std::vector<std::string>{"fmt ", "data"};
    // Order matters as well as presence, since the lists are compared element by element.
    ASSERT_EQ (ids, expected);

    for (const auto& c : chunks)
    {
        EXPECT_EQ (c.offset % 2, 0) << c.id << " is not word-aligned";
        if (c.id == "fmt ")
        {
            EXPECT_EQ (c.size, 16u);
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + c.offset), 1) << "PCM";
        }
        if (c.id == "fact")
        {
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + c.offset), (juce::uint32)mic().frames);
        }
        if (c.id == "bext")
        {
            // The fixed fields of a bext chunk take 602 bytes; a coding history of free length may
            // follow them.
            EXPECT_GE (c.size, 602u);
        }
        if (c.id == "acid")
        {
            EXPECT_EQ (c.size, 24u);
        }
        if (c.id == "data")
        {
            // Two channels of bits / 8 bytes per frame: 1000 frames of 24 bits take 1000 * 2 * 24
            // / 8 = 6000 bytes.
            EXPECT_EQ (c.size, (juce::uint32) (mic().frames * 2 * mic().bits / 8));
            EXPECT_EQ (c.offset + c.size, (juce::int64)bytes.getSize()) << "the data chunk ends the file";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AllMicrophones,
                          ResponseFile,
                          testing::Range (0, microphone_count),
                          [] (const testing::TestParamInfo<int>& param_info)
                          { return "index" + std::to_string (param_info.param); });
} // namespace
