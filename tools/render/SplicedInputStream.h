#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// A read-only stream made of pieces laid end to end: bytes held here, and ranges of another
// stream. The audio reader uses it to hand a decoder a file whose header tells the truth:
// a header written here, followed by the audio as far as the file really holds it.
// One thread at a time.
class SplicedInputStream final : public juce::InputStream
{
public:
    explicit SplicedInputStream (std::unique_ptr<juce::InputStream> source);

    void append_bytes (const juce::MemoryBlock& bytes);
    // `length` bytes of the source from `start`; the caller keeps them within the source.
    void append_source (juce::int64 start, juce::int64 length);

    juce::int64 getTotalLength() override { return total_length; }
    bool isExhausted() override { return position >= total_length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 new_position) override;
    int read (void* destination, int bytes_to_read) override;

private:
    struct Piece
    {
        juce::int64 start = 0; // where the piece begins in this stream
        juce::int64 length = 0;
        juce::MemoryBlock bytes;       // the piece's bytes, unless it is a range of the source
        juce::int64 source_start = -1; // where the range begins in the source
    };

    std::unique_ptr<juce::InputStream> source;
    std::vector<Piece> pieces;
    juce::int64 total_length = 0;
    juce::int64 position = 0;
};
