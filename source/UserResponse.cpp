/*
 * Turns an audio file or a session's stored copy into a response the engine can play, or into a
 * message saying why not. read_file() and from_state() gather the samples in their own ways and
 * hand them to from_recording(), the shared gate that checks and trims them and works out the
 * loudness gain. to_state() writes the samples without that gain and playable() applies it to a
 * copy, so a stored response does not carry it.
 */
#include "UserResponse.h"

#include "BinaryData.h"
#include "Microphones.h"
#include "NumberText.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

namespace user_response
{
namespace
{
UserResponseResult refused (const juce::String& why) { return {nullptr, why}; }

juce::String megabytes (double bytes) { return juce::String (bytes / (1024.0 * 1024.0), 1) + " MiB"; }

bool is_layout (std::size_t channels) { return channels == 1 || channels == 2 || channels == 4; }

bool is_playable_rate (double rate) { return std::isfinite (rate) && rate >= lowest_rate && rate <= highest_rate; }

// Pink-noise power gain of one path: sum of |H(f)|^2 / f over sum of 1 / f, 20 Hz – 20 kHz.
double pink_power (const std::vector<float>& h, double rate)
{
    // The loudness lives in the first seconds; 2^21 samples is over five seconds at 384 kHz.
    const auto used = std::min<std::size_t> (h.size(), std::size_t (1) << 21);
    // Finds the smallest power of two that holds the samples, at least 16: 48000 samples need
    // order 16, which is 65536 points, and the rest stays zero.
    int order = 4;
    while ((std::size_t (1) << order) < used)
        ++order;
    const auto n = std::size_t (1) << order;
    std::vector<float> data (2 * n, 0.0f);
    std::copy_n (h.begin(), used, data.begin());
    juce::dsp::FFT (order).performRealOnlyForwardTransform (data.data(), true);

    double weighted = 0.0, weights = 0.0;
    const double top = std::min (20000.0, 0.5 * rate);
    // Starts at bin 1, since bin 0 is 0 Hz and would divide by zero. With 65536 points at 48 kHz
    // the bins are about 0.73 Hz apart.
    for (std::size_t k = 1; k <= n / 2; ++k)
    {
        const double f = (double) k * rate / (double) n;
        if (f < 20.0 || f > top)
            continue;
        const double re = data[2 * k], im = data[2 * k + 1];
        weighted += (re * re + im * im) / f;
        weights += 1.0 / f;
    }
    // Dividing by the weights makes this a mean power gain: a single sample of 1 gives 1, one of 2
    // gives 4. It is 0 when no bin falls in the band.
    return weights > 0.0 ? weighted / weights : 0.0;
}

// The built-in rooms' average, which a loaded response is brought to.
double rooms_pink_loudness()
{
    // Filled on the first call, which decodes the built-in rooms and is slow for it; later calls
    // return the stored mean. A second thread arriving meanwhile waits until the value is there.
    static const double loudness = []
    {
        double sum = 0.0;
        for (const auto& entry : Microphones::table)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (entry.resource, size);
            if (const auto room = response_decoding::decode_wav (data, (std::size_t) size))
                sum += pink_loudness (*room);
        }
        return sum / (double) Microphones::count;
    }();
    return loudness;
}

// PCM files hold their frames uncompressed: a header that claims more than the file's bytes
// allow (a WAV written through a pipe says 2 or 4 GB) is held to what is really there.
juce::int64 frames_really_there (const juce::AudioFormatReader& reader, juce::int64 file_bytes)
{
    const auto name = reader.getFormatName();
    const bool uncompressed = name.containsIgnoreCase ("wav") || name.containsIgnoreCase ("aiff");
    if (! uncompressed || reader.bitsPerSample <= 0)
        return reader.lengthInSamples;
    // Bits are rounded up to whole bytes, so 20-bit samples take 3. A 16-bit stereo file has 4
    // bytes a frame: at 4000 bytes it can hold at most 1000 frames, whatever its header says.
    const auto bytes_per_frame = (juce::int64) reader.numChannels * ((reader.bitsPerSample + 7) / 8);
    return std::min (reader.lengthInSamples, file_bytes / std::max<juce::int64> (1, bytes_per_frame));
}
// JUCE's WAV reader stops at 32-bit samples; responses computed in double precision often come
// as 64-bit float WAV files (format 3, or the extensible header with the float subtype). This
// reads those alone; anything else is left to JUCE. Empty when the file is not one.
std::optional<response_decoding::Recording> read_double_precision_wav (const juce::File& file, juce::String& problem)
{
    juce::FileInputStream in (file);
    char tag[4];
    if (! in.openedOk() || in.read (tag, 4) != 4 || std::memcmp (tag, "RIFF", 4) != 0)
        return std::nullopt;
    in.readInt();
    if (in.read (tag, 4) != 4 || std::memcmp (tag, "WAVE", 4) != 0)
        return std::nullopt;

    int channels = 0, bits = 0, format = 0;
    double rate = 0.0;
    while (! in.isExhausted())
    {
        if (in.read (tag, 4) != 4)
            return std::nullopt;
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        // Chunks are padded to an even length, so 5 bytes of content put the next chunk 6 bytes
        // on. It is worked out before the content is read, so the walk goes on from the right
        // place however much of the chunk is consumed.
        const auto next = in.getPosition() + size + (size & 1);
        if (std::memcmp (tag, "fmt ", 4) == 0 && size >= 16)
        {
            format = (juce::uint16) in.readShort();
            channels = (juce::uint16) in.readShort();
            rate = (double) (juce::uint32) in.readInt();
            in.readInt();
            in.readShort();
            bits = (juce::uint16) in.readShort();
            if (format == 0xFFFE && size >= 40)
            {
                in.readShort();
                in.readShort();
                in.readInt();
                format = (juce::uint16) in.readShort(); // the subtype GUID's first two bytes
            }
            if (format != 3 || bits != 64)
                return std::nullopt;
        }
        else if (std::memcmp (tag, "data", 4) == 0)
        {
            // The format has to be known by now: a data chunk ahead of the fmt chunk finds format
            // still 0, and the file is left to JUCE.
            if (format != 3 || bits != 64 || channels <= 0)
                return std::nullopt;
            // What the file really holds, whatever the header says (a streamed file says 0 or 4 GB).
            const auto available = std::min (size, in.getTotalLength() - in.getPosition());
            // Whole frames only: 1610 bytes of stereo are 100 frames of 16 bytes, and the last 10
            // bytes are dropped.
            const auto frames = available / (8 * channels);
            // The limit counts the samples as floats, half their size in the file. Filling in the
            // problem tells read_file() that the file was of this kind but too long, so it does
            // not try JUCE's readers.
            if ((std::uint64_t) frames * (std::uint64_t) channels * sizeof (float) > largest_decoded)
            {
                problem = file.getFileName() + " is too long: " + megabytes ((double) frames * channels * sizeof (float))
                          + " decoded, LOFTMERE takes up to " + megabytes ((double) largest_decoded) + ".";
                return std::nullopt;
            }
            response_decoding::Recording recording;
            recording.sample_rate = rate;
            recording.channels.assign ((std::size_t) channels, std::vector<float> ((std::size_t) frames));
            for (juce::int64 i = 0; i < frames; ++i)
                for (auto& channel : recording.channels)
                    channel[(std::size_t) i] = (float) in.readDouble(); // little-endian
            return recording;
        }
        if (! in.setPosition (next))
            return std::nullopt;
    }
    return std::nullopt;
}
} // namespace

double pink_loudness (const response_decoding::Recording& recording)
{
    const auto& c = recording.channels;
    const auto rate = recording.sample_rate;
    // The result is the mean power over two outputs. Each true stereo output sums two paths, so
    // four paths of power 1 give 2 where a stereo pair gives 1.
    switch (c.size())
    {
        case 1: return pink_power (c[0], rate);
        case 2: return 0.5 * (pink_power (c[0], rate) + pink_power (c[1], rate));
        case 4: // left out: L→L + R→L; right out: L→R + R→R; over two sides
            return 0.5 * (pink_power (c[0], rate) + pink_power (c[2], rate) + pink_power (c[1], rate) + pink_power (c[3], rate));
        default: return 0.0;
    }
}

UserResponseResult from_recording (response_decoding::Recording recording, const juce::String& path, const juce::String& name)
{
    auto& channels = recording.channels;
    if (! is_layout (channels.size()))
        return refused (name + " has " + juce::String ((int) channels.size())
                        + " channels: LOFTMERE plays responses with 1 (mono), 2 (stereo) or 4 (true stereo) channels.");
    if (! is_playable_rate (recording.sample_rate))
        return refused (name + " has a sample rate of " + juce::String (recording.sample_rate) + " Hz: LOFTMERE plays responses from 8 to 384 kHz.");
    const auto frames = channels[0].size();
    for (const auto& channel : channels)
        if (channel.size() != frames)
            return refused (name + " is damaged: its channels differ in length.");
    if (frames == 0)
        return refused (name + " holds no audio.");
    if (frames * channels.size() * sizeof (float) > largest_decoded)
        return refused (name + " is too long: " + megabytes ((double) (frames * channels.size() * sizeof (float)))
                        + " decoded, LOFTMERE takes up to " + megabytes ((double) largest_decoded) + ".");

    float peak = 0.0f;
    for (const auto& channel : channels)
        for (const auto x : channel)
        {
            // Tested apart from the limit below, because a NaN compares false with everything and
            // would pass it.
            if (! std::isfinite (x))
                return refused (name + " holds samples that are not numbers.");
            if (std::abs (x) > response_decoding::largest_sample)
                return refused (name + " holds samples far beyond full scale.");
            peak = std::max (peak, std::abs (x));
        }
    // 1e-7 is 140 dB below full scale. Past this check at least one sample is not zero, so the
    // trimming below leaves at least one frame.
    if (peak < 1.0e-7f)
        return refused (name + " is silent.");

    // Trailing silence plays nothing and costs convolution time.
    auto used = frames;
    // Only exact zeros in all channels at once count as silence, so a faint tail stays and the
    // channels keep equal lengths. If the last 8000 of 48000 frames are zero, used becomes 40000.
    const auto silent_at = [&] (std::size_t i)
    { return std::all_of (channels.begin(), channels.end(), [i] (const auto& c) { return c[i] == 0.0f; }); };
    while (used > 0 && silent_at (used - 1))
        --used;
    if (used < shortest)
        return refused (name + " is too short: " + juce::String ((int) used) + " samples, at least "
                        + juce::String ((int) shortest) + " are needed.");
    for (auto& channel : channels)
        channel.resize (used);

    auto response = std::make_shared<UserResponse>();
    response->path = path;
    response->name = name;
    // The loudness values are powers and the gain is for amplitudes, hence the root: rooms at 4
    // and a recording at 1 give a gain of 2. This has to come after the trimming and before the
    // recording is moved away.
    response->loudness_gain = std::sqrt (rooms_pink_loudness() / pink_loudness (recording));
    response->recording = std::move (recording);
    return {std::move (response), {}};
}

UserResponseResult read_file (const juce::File& file)
{
    const auto name = file.getFileName();
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    // Only a regular file: a device or a pipe would hand over endless or no data.
    if (! std::filesystem::is_regular_file (path, error))
        return refused ("Cannot read " + name + ": it is not a file.");
    const auto file_bytes = file.getSize();
    if (file_bytes > largest_file)
        return refused (name + " is too large (" + megabytes ((double) file_bytes) + ").");

    // An empty result has two meanings: with a problem set the file is refused, without one it is
    // of another kind and goes to JUCE's readers.
    juce::String problem;
    if (auto recording = read_double_precision_wav (file, problem))
        return from_recording (std::move (*recording), file.getFullPathName(), name);
    if (problem.isNotEmpty())
        return refused (problem);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return refused (name + " is not an audio file LOFTMERE can read (WAV, AIFF, FLAC or Ogg Vorbis).");

    // from_recording() repeats these checks, but only once the samples are in memory; testing the
    // header's figures first keeps a bad header from causing a huge allocation.
    const auto channels = (std::size_t) reader->numChannels;
    if (! is_layout (channels))
        return refused (name + " has " + juce::String ((int) channels)
                        + " channels: LOFTMERE plays responses with 1 (mono), 2 (stereo) or 4 (true stereo) channels.");
    if (! is_playable_rate (reader->sampleRate))
        return refused (name + " has a sample rate of " + juce::String (reader->sampleRate) + " Hz: LOFTMERE plays responses from 8 to 384 kHz.");
    const auto frames = frames_really_there (*reader, file_bytes);
    if (frames <= 0)
        return refused (name + " holds no audio.");
    if ((std::uint64_t) frames * channels * sizeof (float) > largest_decoded)
        return refused (name + " is too long: " + megabytes ((double) frames * (double) channels * sizeof (float))
                        + " decoded, LOFTMERE takes up to " + megabytes ((double) largest_decoded) + ".");

    juce::AudioBuffer<float> audio ((int) channels, (int) frames);
    audio.clear();
    if (! reader->read (&audio, 0, (int) frames, 0, true, true))
        return refused ("Cannot read " + name + ": the file is damaged.");

    response_decoding::Recording recording;
    recording.sample_rate = reader->sampleRate;
    for (int c = 0; c < (int) channels; ++c)
        recording.channels.emplace_back (audio.getReadPointer (c), audio.getReadPointer (c) + frames);
    return from_recording (std::move (recording), file.getFullPathName(), name);
}

juce::ValueTree to_state (const UserResponse& response)
{
    juce::MemoryOutputStream packed;
    {
        // The inner scope ends the compressor, whose destructor writes out what it still holds;
        // packed is complete only after that. The raw format has no header, so from_state() has to
        // open it as raw deflate too.
        juce::GZIPCompressorOutputStream deflate (packed, 6, juce::GZIPCompressorOutputStream::windowBitsRaw);
        // One whole channel after another, not interleaved; from_state() relies on the same order.
        for (const auto& channel : response.recording.channels)
            for (const auto x : channel)
                deflate.writeFloat (x); // little-endian
    }
    juce::ValueTree element (state_type);
    element.setProperty ("path", response.path, nullptr);
    element.setProperty ("name", response.name, nullptr);
    element.setProperty ("rate", response.recording.sample_rate, nullptr);
    element.setProperty ("channels", (int) response.recording.channels.size(), nullptr);
    element.setProperty ("frames", (juce::int64) response.frames(), nullptr);
    element.setProperty ("data", juce::Base64::toBase64 (packed.getData(), packed.getDataSize()), nullptr);
    return element;
}

UserResponseResult from_state (const juce::ValueTree& element)
{
    const auto name = element.getProperty ("name").toString();
    const auto damaged = [&] { return refused ("The session's copy of " + name + " is damaged."); };
    if (! element.hasType (state_type))
        return damaged();

    // Read as text, since a property restored from XML is a string. The limits of 2 and 9 digits
    // keep the numbers small enough to parse without overflow, and the emptiness tests are needed
    // because containsOnly() accepts an empty string.
    const auto channel_text = element.getProperty ("channels").toString();
    const auto frame_text = element.getProperty ("frames").toString();
    if (! channel_text.containsOnly ("0123456789") || ! frame_text.containsOnly ("0123456789")
        || channel_text.length() > 2 || frame_text.length() > 9 || channel_text.isEmpty() || frame_text.isEmpty())
        return damaged();
    const auto channels = (std::size_t) channel_text.getIntValue();
    const auto frames = (std::size_t) frame_text.getLargeIntValue();
    const auto rate = number_in (element.getProperty ("rate").toString()).value_or (0.0);
    if (! is_layout (channels) || ! is_playable_rate (rate) || frames < shortest
        || frames * channels * sizeof (float) > largest_decoded)
        return damaged();

    // Deflated floats never take more than a little over their own size; base64 adds a third.
    const auto expected = frames * channels * sizeof (float);
    const auto data = element.getProperty ("data").toString();
    // The limit is twice the base64 size of the uncompressed samples plus a margin: 800000 bytes
    // allow 2137424 characters. A longer text is refused before it is decoded.
    if ((std::size_t) data.length() > expected / 3 * 4 * 2 + 4096)
        return damaged();
    juce::MemoryOutputStream packed;
    if (! juce::Base64::convertFromBase64 (packed, data))
        return damaged();

    // Neither stream copies or owns its source, so packed and packed_in have to stay alive while
    // inflate is read.
    juce::MemoryInputStream packed_in (packed.getData(), packed.getDataSize(), false);
    juce::GZIPDecompressorInputStream inflate (&packed_in, false, juce::GZIPDecompressorInputStream::deflateFormat);
    juce::MemoryBlock samples (expected);
    char extra = 0;
    // The stream has to yield exactly the expected bytes: fewer means the copy is cut short, and
    // one more means it does not match the stated frames and channels.
    if (inflate.read (samples.getData(), (int) expected) != (int) expected || inflate.read (&extra, 1) != 0)
        return damaged();

    response_decoding::Recording recording;
    recording.sample_rate = rate;
    juce::MemoryInputStream floats (samples, false);
    recording.channels.assign (channels, std::vector<float> (frames));
    for (auto& channel : recording.channels)
        for (auto& x : channel)
            x = floats.readFloat(); // little-endian, as written
    // The loudness gain is not stored, so it is worked out afresh here, along with the checks on
    // the samples.
    return from_recording (std::move (recording), element.getProperty ("path").toString(), name);
}
} // namespace user_response

response_decoding::Recording UserResponse::playable() const
{
    // Works on a copy, so the kept recording stays unscaled for to_state(). With a gain of 2 a
    // sample of 0.25 plays as 0.5.
    auto scaled = recording;
    for (auto& channel : scaled.channels)
        for (auto& x : channel)
            x = (float) (x * loudness_gain);
    return scaled;
}
