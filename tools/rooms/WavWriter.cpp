/*
 * Builds a complete WAV file in memory, front to back, by appending little-endian fields to one
 * growing byte vector. Chunk sizes are written before their contents and not patched afterwards,
 * so the size constants have to agree with what the chunk functions append. wav_bytes picks the
 * layout from the bit depth, writes the header chunks, then interleaves the two channels as
 * quantised integers.
 */
#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace loftmere::rooms
{
namespace
{
class ByteWriter
{
public:
    void text (const char* fourcc) { bytes.insert (bytes.end(), fourcc, fourcc + 4); }
    void u16 (std::uint32_t v) { number (v, 2); }
    void u32 (std::uint32_t v) { number (v, 4); }
    void zeros (std::size_t count) { bytes.insert (bytes.end(), count, 0); }
    void fixed_text (const std::string& s, std::size_t width)
    {
        const auto used = std::min (s.size(), width);
        bytes.insert (bytes.end(), s.begin(), s.begin() + (std::ptrdiff_t)used);
        zeros (width - used);
    }
    void f32 (float v)
    {
        std::uint32_t raw;
        std::memcpy (&raw, &v, 4);
        u32 (raw);
    }
    // Shifting the value, rather than copying its memory, gives little-endian bytes on any host:
    // 0x1234 with count 2 becomes 34 12.
    void number (std::uint32_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back ((std::uint8_t) ((v >> (8 * i)) & 0xff));
    }

    std::vector<std::uint8_t> bytes;
};

constexpr int bext_size = 602; // the fixed fields of the broadcast extension, no coding history
constexpr int acid_size = 24;
constexpr int fact_size = 4;
constexpr int fixed_chunks = 12 + 8 + 16 + 8 + fact_size + 8 + bext_size + 8 + acid_size + 8;
// The fixed part adds up to 698 bytes, so the filler is 734 - 698 - 8 = 28 bytes. It must stay
// even because RIFF chunks are padded to even lengths and no pad byte is written here.
constexpr int junk_size = extended_header_bytes - fixed_chunks - 8;
static_assert (junk_size >= 0 && junk_size % 2 == 0);

void format_chunk (ByteWriter& w, int bits)
{
    const auto block = 2 * bits / 8;
    w.text ("fmt ");
    w.u32 (16);
    w.u16 (1); // PCM
    w.u16 (2);
    w.u32 (44100);
    w.u32 ((std::uint32_t) (44100 * block));
    w.u16 ((std::uint32_t)block);
    w.u16 ((std::uint32_t)bits);
}

// The fields must total bext_size: 256 + 32 + 32 + 10 + 8 + 4 + 4 + 2 + 254 = 602.
void broadcast_chunk (ByteWriter& w, const std::string& description)
{
    w.text ("bext");
    w.u32 (bext_size);
    w.fixed_text (description, 256);
    w.fixed_text ("LOFTMERE", 32);       // originator
    w.fixed_text ("LOFTMERE-ROOMS", 32); // originator reference
    w.fixed_text ("2026-12-17", 10);     // origination date
    w.fixed_text ("20:00:00", 8);        // origination time
    w.u32 (0);                           // time reference, low and high
    w.u32 (0);
    w.u16 (1);               // version
    w.zeros (64 + 10 + 180); // UMID, loudness fields, reserved
}

void acid_chunk (ByteWriter& w)
{
    w.text ("acid");
    w.u32 (acid_size);
    w.u32 (0x01); // one-shot
    w.u16 (60);   // root note
    w.u16 (0x8000);
    w.f32 (0.0f);
    w.u32 (0); // beats
    w.u16 (4); // meter denominator
    w.u16 (4); // meter numerator
    w.f32 (120.0f);
}

std::int32_t quantise (double x, int bits)
{
    const auto full = (double)((1 << (bits - 1)) - 1);
    // At 16 bits full is 32767, so 1.0 gives 32767 and -1.0 gives -32767; louder samples are
    // clamped, not wrapped.
    const auto v = std::lround (x * full);
    return (std::int32_t)std::clamp (v, (long)(-full - 1), (long)full);
}
} // namespace

std::vector<std::uint8_t> wav_bytes (const StereoResponse& response, const WavDetails& details)
{
    if (details.bits != 16 && details.bits != 24)
        throw std::invalid_argument ("responses are 16 or 24 bit");
    // The second channel is read up to this length too, so it must hold at least as many samples.
    const auto frames = response[0].size();
    const auto data_size = (std::uint32_t) (frames * 2 * (std::size_t)details.bits / 8);
    const auto extended = details.bits == 16;
    const auto header = extended ? extended_header_bytes : 44;

    ByteWriter w;
    w.text ("RIFF");
    w.u32 ((std::uint32_t)header - 8 + data_size);
    w.text ("WAVE");
    if (extended)
    {
        w.text ("JUNK");
        w.u32 (junk_size);
        w.zeros (junk_size);
    }
    format_chunk (w, details.bits);
    if (extended)
    {
        w.text ("fact");
        w.u32 (fact_size);
        w.u32 ((std::uint32_t)frames);
        broadcast_chunk (w, details.description);
        acid_chunk (w);
    }
    w.text ("data");
    w.u32 (data_size);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            w.number ((std::uint32_t)quantise (response[(std::size_t)c][i], details.bits), details.bits / 8);
    // A member of a local is not moved implicitly on return; without the move the whole file would
    // be copied.
    return std::move (w.bytes);
}
} // namespace loftmere::rooms
