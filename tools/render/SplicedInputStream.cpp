/*
 * Presents held bytes and ranges of a source stream as one continuous stream. The append calls lay
 * pieces end to end and extend total_length; read then walks them in that order from `position`,
 * moving the source to the right place for each read. The source's own position therefore carries
 * nothing between calls.
 */
#include "SplicedInputStream.h"

SplicedInputStream::SplicedInputStream (std::unique_ptr<juce::InputStream> source_stream)
    : source (std::move (source_stream))
{
}

void SplicedInputStream::append_bytes (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return;
    pieces.push_back ({total_length, (juce::int64)bytes.getSize(), bytes, -1});
    total_length += (juce::int64)bytes.getSize();
}

void SplicedInputStream::append_source (juce::int64 start, juce::int64 length)
{
    if (length <= 0)
        return;
    pieces.push_back ({total_length, length, {}, start});
    total_length += length;
}

bool SplicedInputStream::setPosition (juce::int64 new_position)
{
    position = juce::jlimit ((juce::int64)0, total_length, new_position);
    return true;
}

int SplicedInputStream::read (void* destination, int bytes_to_read)
{
    auto* out = static_cast<char*> (destination);
    int done = 0;
    for (const auto& piece : pieces)
    {
        if (done >= bytes_to_read)
            break;
        if (position >= piece.start + piece.length)
            continue;

        const auto offset = position - piece.start;
        // A read may cross pieces. With 44 held bytes followed by source bytes from 60, reading 20
        // at position 40 copies 4, then finds offset 0 in the next piece and reads 16 from source
        // position 60.
        const auto count = (int)std::min<juce::int64> (piece.length - offset, bytes_to_read - done);
        int got = count;
        if (piece.source_start < 0)
            std::memcpy (out + done, static_cast<const char*> (piece.bytes.getData()) + offset, (size_t)count);
        else if (!source->setPosition (piece.source_start + offset))
            got = 0;
        else
            got = juce::jmax (0, source->read (out + done, count));

        done += got;
        position += got;
        // The source ended early (the file shrank while it was read): this stream ends there too,
        // so a decoder waiting for its end sees it.
        if (got < count)
        {
            total_length = position;
            break;
        }
    }
    return done;
}
