/*
 * Works out from a file's own bytes where its audio lies and how much of it is there, then builds
 * a stream that a JUCE decoder can read without being misled about the length. view_audio_file
 * looks at the first 12 bytes and hands the source to one of three viewers. A viewer reads and
 * checks the headers first, and moves the source into a SplicedInputStream last, joining rewritten
 * header bytes to ranges of the source. A viewer that gives up sets `error`, returns nothing and
 * lets the source go.
 */
#include "AudioFileView.h"

#include <cstring>
#include <limits>

namespace
{
const juce::String not_audio = "not a WAV, AIFF or FLAC file this tool can decode";

// All or nothing: a range that leaves the file, or a short read, gives no block. The block is
// allocated before the range is checked, so callers limit `count` first.
std::optional<juce::MemoryBlock> read_at (juce::InputStream& source, juce::int64 position, size_t count)
{
    juce::MemoryBlock bytes (count);
    if (position < 0 || position + (juce::int64)count > source.getTotalLength() || !source.setPosition (position) ||
        source.read (bytes.getData(), (int)count) != (int)count)
        return std::nullopt;
    return bytes;
}

const juce::uint8* at (const juce::MemoryBlock& bytes, size_t offset)
{
    return static_cast<const juce::uint8*> (bytes.getData()) + offset;
}

bool has_id (const juce::MemoryBlock& bytes, size_t offset, const char* id)
{
    return bytes.getSize() >= offset + 4 && std::memcmp (at (bytes, offset), id, 4) == 0;
}

// Integer PCM, or 32-bit float: what JUCE's WAV and AIFF readers convert. They pass other
// sizes through unconverted.
bool readable_sample_size (unsigned int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// A layout that passes has frames of 1 byte (mono, 8-bit) to 256 bytes (64 channels of 32 bits),
// so the viewers can divide by the frame size.
bool check_layout (unsigned int channels, unsigned int bits, juce::String& error)
{
    if (channels < 1 || channels > (unsigned int)most_input_channels)
    {
        error = "it has " + juce::String (channels) + " channels; this tool reads 1 to " +
                juce::String (most_input_channels);
        return false;
    }
    if (!readable_sample_size (bits))
    {
        error = "it holds " + juce::String (bits) + "-bit samples; this tool reads 8, 16, 24 and 32-bit ones";
        return false;
    }
    return true;
}

struct Chunk
{
    juce::int64 position = 0; // of its header
    juce::uint32 size = 0;
    // Past the four-byte id and the four-byte size; `size` counts neither.
    juce::int64 body() const { return position + 8; }
};

// Placeholders that writers which cannot seek back leave in a WAV's data size: ffmpeg's and
// sox's.
bool is_wav_length_placeholder (juce::uint64 size)
{
    // The last value can only come from a ds64 chunk, since a chunk's own size field has 32 bits.
    return size == 0xFFFFFFFFu || size == 0x7FFFF000u || size == std::numeric_limits<juce::uint64>::max();
}

std::optional<AudioFileView>
view_wav (std::unique_ptr<juce::InputStream> source, const juce::MemoryBlock& head, juce::String& error)
{
    auto& file = *source;
    const auto total = file.getTotalLength();
    const bool rf64 = has_id (head, 0, "RF64");
    const auto riff_size = juce::ByteOrder::littleEndianInt (at (head, 4));

    std::optional<juce::uint64> ds64_riff, ds64_data;
    std::optional<Chunk> format, data;
    // Chunks begin after the 12 bytes of RIFF id, size and WAVE. The walk ends when fewer than 8
    // bytes are left for a header.
    for (juce::int64 position = 12; position + 8 <= total;)
    {
        const auto header = read_at (file, position, 8);
        if (!header)
            break;
        const Chunk chunk{position, juce::ByteOrder::littleEndianInt (at (*header, 4))};
        // Looked for only as the first chunk; its body begins with the 64-bit RIFF size and then
        // the data size.
        if (rf64 && position == 12 && has_id (*header, 0, "ds64") && chunk.size >= 16)
        {
            if (const auto sizes = read_at (file, chunk.body(), 16))
            {
                ds64_riff = juce::ByteOrder::littleEndianInt64 (at (*sizes, 0));
                ds64_data = juce::ByteOrder::littleEndianInt64 (at (*sizes, 8));
            }
        }
        else if (has_id (*header, 0, "fmt ") && !format)
            format = chunk;
        else if (has_id (*header, 0, "data"))
        {
            // The walk cannot go on from here, because in a streamed file this chunk's size does
            // not lead to the next one. A format chunk has to come earlier to be found.
            data = chunk;
            break;
        }
        // Chunks are padded to an even length, so a body of 5 bytes takes up 6. Even a size of 0
        // moves on by the 8 header bytes, so the loop always ends.
        position = chunk.body() + chunk.size + (chunk.size & 1);
    }

    if (!data)
    {
        error = "it holds no audio (it has no data chunk)";
        return std::nullopt;
    }
    // 16 bytes reach just past the last field read below, the sample size at offset 14. The upper
    // limit bounds what is read into memory.
    if (!format || format->size < 16 || format->size > 1024)
    {
        error = "it has no readable format chunk before its audio";
        return std::nullopt;
    }
    const auto format_bytes = read_at (file, format->body(), format->size);
    if (!format_bytes)
    {
        error = "its format chunk is cut short";
        return std::nullopt;
    }
    const auto channels = (unsigned int)juce::ByteOrder::littleEndianShort (at (*format_bytes, 2));
    const auto bits = (unsigned int)juce::ByteOrder::littleEndianShort (at (*format_bytes, 14));
    if (!check_layout (channels, bits, error))
        return std::nullopt;
    const auto frame_bytes = (juce::uint64) (channels * bits / 8);

    // The data size: in an RF64 file the ds64 chunk's, as JUCE reads it.
    const auto data_start = data->body();
    const auto available = (juce::uint64)juce::jmax ((juce::int64)0, total - data_start);
    // A ds64 size of 0 counts as absent, and the data chunk's own 32-bit size is used instead.
    const juce::uint64 declared = rf64 && ds64_data && *ds64_data > 0 ? *ds64_data : data->size;
    bool streamed = false;
    if (declared == 0)
    {
        // Written before any audio and never updated: either size is unset, or the RIFF ends
        // at the data chunk. A data chunk that is really empty has a RIFF size reaching past it.
        const bool riff_unset = rf64 ? (!ds64_riff || *ds64_riff == 0 || *ds64_riff == ~(juce::uint64)0)
                                     : (riff_size == 0 || riff_size == 0xFFFFFFFFu);
        // riff_size + 8 is where the RIFF says the file ends. With a 44-byte header and a RIFF
        // size of 36, that is 44, right where the audio starts, so the audio is taken to run to
        // the end of the file.
        streamed = riff_unset || (!rf64 && (juce::int64)riff_size + 8 <= data_start);
    }
    else
        streamed = declared > available && is_wav_length_placeholder (declared);

    // A size beyond the end of the file that is no placeholder means a truncated file. If 4000
    // bytes are declared, 1000 are there and a frame takes 4, the decoder gets 250 frames while
    // declared_frames says 1000.
    auto real = streamed ? available : juce::jmin (declared, available);
    // Drops a partial frame at the end: 1003 bytes of 4-byte frames become 1000.
    real -= real % frame_bytes;

    juce::MemoryBlock header;
    {
        const auto format_size = (juce::int64)format->size;
        const auto format_padding = format_size & 1;
        // The memory block gets its final size when this stream is destroyed, so the scope must
        // close before `header` is used.
        juce::MemoryOutputStream out (header, false);
        out.write ("RF64", 4);
        // In RF64 a 32-bit size of all ones, here and on the data chunk, sends the reader to ds64
        // for the real one.
        out.writeInt (-1);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        out.writeInt (28);
        // Counts everything after the first 8 bytes. A 16-byte format chunk and 1000 bytes of
        // audio give 4 + 36 + 24 + 8 + 1000 = 1072.
        out.writeInt64 ((juce::int64) (4 + 8 + 28 + 8 + format_size + format_padding + 8 + real));
        out.writeInt64 ((juce::int64)real);
        out.writeInt64 ((juce::int64) (real / frame_bytes));
        out.writeInt (0);
        out.write ("fmt ", 4);
        out.writeInt ((int)format_size);
        out.write (format_bytes->getData(), format_bytes->getSize());
        if (format_padding != 0)
            out.writeByte (0);
        out.write ("data", 4);
        out.writeInt (-1);
    }

    AudioFileView view;
    view.format = std::make_unique<juce::WavAudioFormat>();
    // Left unset for a streamed file. The cap matters for a ds64 size, which may not fit a signed
    // 64-bit count.
    if (!streamed)
        view.declared_frames =
            (juce::int64)juce::jmin (declared / frame_bytes, (juce::uint64)std::numeric_limits<juce::int64>::max());
    view.stream = std::make_unique<SplicedInputStream> (std::move (source));
    view.stream->append_bytes (header);
    view.stream->append_source (data_start, (juce::int64)real);
    return view;
}

std::optional<AudioFileView>
view_aiff (std::unique_ptr<juce::InputStream> source, const juce::MemoryBlock& head, juce::String& error)
{
    auto& file = *source;
    const auto total = file.getTotalLength();

    std::optional<Chunk> common, sound;
    // AIFF lets COMM and SSND come in either order, so the walk goes on until it has both. Sizes
    // here are big-endian.
    for (juce::int64 position = 12; position + 8 <= total && !(common && sound);)
    {
        const auto header = read_at (file, position, 8);
        if (!header)
            break;
        const Chunk chunk{position, juce::ByteOrder::bigEndianInt (at (*header, 4))};
        if (has_id (*header, 0, "COMM") && !common)
            common = chunk;
        else if (has_id (*header, 0, "SSND") && !sound)
            sound = chunk;
        position = chunk.body() + chunk.size + (chunk.size & 1);
    }

    if (!sound)
    {
        error = "it holds no audio (it has no SSND chunk)";
        return std::nullopt;
    }
    // 18 bytes hold the channel count, frame count, sample size and 10-byte sample rate; an AIFC
    // file adds its compression type after them.
    const auto common_bytes = common && common->size >= 18 && common->size <= 512
                                  ? read_at (file, common->body(), common->size)
                                  : std::nullopt;
    const auto sound_header = read_at (file, sound->body(), 8);
    if (!common_bytes || !sound_header)
    {
        error = "it has no readable COMM chunk";
        return std::nullopt;
    }
    const auto channels = (unsigned int)juce::ByteOrder::bigEndianShort (at (*common_bytes, 0));
    const auto frames = (juce::uint64)juce::ByteOrder::bigEndianInt (at (*common_bytes, 2));
    const auto bits = (unsigned int)juce::ByteOrder::bigEndianShort (at (*common_bytes, 6));
    if (!check_layout (channels, bits, error))
        return std::nullopt;
    const auto frame_bytes = (juce::uint64) (channels * bits / 8);

    // SSND's body opens with an offset and a block size, four bytes each; the audio starts
    // `offset` bytes after those.
    const auto offset = (juce::uint64)juce::ByteOrder::bigEndianInt (at (*sound_header, 0));
    const auto data_start = sound->body() + 8 + (juce::int64)offset;
    // The offset comes from the file and may point past its end, which then counts as no audio.
    const auto available = (juce::uint64)juce::jmax ((juce::int64)0, total - data_start);
    // The sizes are unsigned, so a chunk too small for its own header and offset has to be caught
    // before the subtraction.
    const auto sound_bytes = sound->size >= 8 + offset ? sound->size - 8 - offset : 0;
    const auto declared = juce::jmin (frames, sound_bytes / frame_bytes);
    // sox, writing through a pipe, gives 0x7F000000 bytes' worth of frames.
    const bool streamed = frames == 0x7F000000u / frame_bytes && sound_bytes > available;
    // For 4-byte frames the streamed count is 0x7F000000 / 4 = 532676608. Otherwise the frames are
    // limited by COMM, by the SSND chunk and by the file, whichever is least.
    const auto real = streamed ? available / frame_bytes : juce::jmin (declared, available / frame_bytes);

    const auto common_padding = (juce::uint64) (common->size & 1);
    // Counts everything after FORM's first 8 bytes: an 18-byte COMM and 1000 bytes of audio give 4
    // + 8 + 18 + 16 + 1000 = 1046. The test below keeps it within the int it is written as, and
    // the frame count within 32 bits.
    const auto form_size = 4 + 8 + common->size + common_padding + 16 + real * frame_bytes;
    if (form_size > (juce::uint64)std::numeric_limits<int>::max())
    {
        error = "it holds more audio than an AIFF file can";
        return std::nullopt;
    }

    juce::MemoryBlock header;
    {
        // The copy keeps the sample rate and any compression fields as they were; the frame count,
        // four big-endian bytes at offset 2, is what changes.
        auto patched_common = *common_bytes;
        const auto real_frames = (juce::uint32)real;
        auto* frame_count = static_cast<juce::uint8*> (patched_common.getData()) + 2;
        frame_count[0] = (juce::uint8) (real_frames >> 24);
        frame_count[1] = (juce::uint8) (real_frames >> 16);
        frame_count[2] = (juce::uint8) (real_frames >> 8);
        frame_count[3] = (juce::uint8)real_frames;

        juce::MemoryOutputStream out (header, false);
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int)form_size);
        out.write (at (head, 8), 4); // AIFF or AIFC
        out.write ("COMM", 4);
        out.writeIntBigEndian ((int)common->size);
        out.write (patched_common.getData(), patched_common.getSize());
        if (common_padding != 0)
            out.writeByte (0);
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int)(8 + real * frame_bytes));
        // Offset and block size are zero because the audio is spliced on directly behind them.
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
    }

    AudioFileView view;
    view.format = std::make_unique<juce::AiffAudioFormat>();
    if (!streamed)
        view.declared_frames = (juce::int64)declared;
    view.stream = std::make_unique<SplicedInputStream> (std::move (source));
    view.stream->append_bytes (header);
    view.stream->append_source (data_start, (juce::int64) (real * frame_bytes));
    return view;
}

std::optional<AudioFileView>
view_flac (std::unique_ptr<juce::InputStream> source, const juce::MemoryBlock& head, juce::String& error)
{
    auto& file = *source;
    const auto total = file.getTotalLength();

    // libFLAC skips an ID3v2 tag in front of the stream.
    juce::int64 start = 0;
    if (std::memcmp (at (head, 0), "ID3", 3) == 0)
    {
        const auto* tag = at (head, 0);
        // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257. With the tag's
        // 10-byte header the stream then starts at 267, or at 277 if the flag for a 10-byte footer
        // is set.
        const auto size = ((tag[6] & 0x7F) << 21) | ((tag[7] & 0x7F) << 14) | ((tag[8] & 0x7F) << 7) | (tag[9] & 0x7F);
        start = 10 + (juce::int64)size + ((tag[5] & 0x10) != 0 ? 10 : 0);
    }

    // "fLaC", then STREAMINFO, which must come first: its 34 bytes hold the length in
    // samples, 36 bits from bit 4 of its 14th byte.
    const auto marker = read_at (file, start, 8);
    // The block header's low 7 bits are its type, 0 for STREAMINFO, and the top bit marks the last
    // block, so it is masked off.
    const auto* block = marker ? at (*marker, 4) : nullptr;
    if (!marker || !has_id (*marker, 0, "fLaC") || (block[0] & 0x7F) != 0 ||
        ((block[1] << 16) | (block[2] << 8) | block[3]) != 34)
    {
        error = not_audio;
        return std::nullopt;
    }
    const auto info_start = start + 8;
    const auto info = read_at (file, info_start, 34);
    if (!info)
    {
        error = not_audio;
        return std::nullopt;
    }
    const auto* bytes = at (*info, 0);
    const auto declared = ((juce::uint64) (bytes[13] & 0x0F) << 32) | juce::ByteOrder::bigEndianInt (bytes + 14);

    // Byte 13 shares its upper half with the sample size, which must survive: 0xF1 becomes 0xF0.
    // The other four bytes stay zero.
    juce::MemoryBlock cleared (5, true);
    static_cast<juce::uint8*> (cleared.getData())[0] = (juce::uint8) (bytes[13] & 0xF0);

    AudioFileView view;
    view.format = std::make_unique<juce::FlacAudioFormat>();
    // A length of 0 is FLAC's way of saying unknown.
    if (declared != 0)
        view.declared_frames = (juce::int64)declared;
    view.stream = std::make_unique<SplicedInputStream> (std::move (source));
    // Five bytes replace five, so later offsets hold. Without a tag info_start is 8: bytes 0 to 20
    // come from the file, 21 to 25 are the cleared ones, and the file resumes at 26.
    view.stream->append_source (0, info_start + 13);
    view.stream->append_bytes (cleared);
    view.stream->append_source (info_start + 18, total - (info_start + 18));
    return view;
}
} // namespace

std::optional<AudioFileView> view_audio_file (std::unique_ptr<juce::InputStream> source, juce::String& error)
{
    // A null source and a file under 12 bytes end in the same error as an unknown format.
    const auto head = source != nullptr ? read_at (*source, 0, 12) : std::nullopt;
    if (!head)
    {
        error = not_audio;
        return std::nullopt;
    }
    if ((has_id (*head, 0, "RIFF") || has_id (*head, 0, "RF64")) && has_id (*head, 8, "WAVE"))
        return view_wav (std::move (source), *head, error);
    if (has_id (*head, 0, "FORM") && (has_id (*head, 8, "AIFF") || has_id (*head, 8, "AIFC")))
        return view_aiff (std::move (source), *head, error);
    // Other kinds of file can begin with an ID3 tag too; view_flac turns them down when no fLaC
    // marker follows it.
    if (has_id (*head, 0, "fLaC") || std::memcmp (at (*head, 0), "ID3", 3) == 0)
        return view_flac (std::move (source), *head, error);
    error = not_audio;
    return std::nullopt;
}
