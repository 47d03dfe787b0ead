/*
 * Decodes an audio file into a two-channel float buffer with its sample rate, refusing whatever
 * the renderer cannot use. The overload for a file checks and opens it, then passes the stream to
 * the overload for bytes, which finds the audio's extent, decodes it and scans the result. Reasons
 * go back up as plain phrases, and the file overload puts the path in front, so the inner one
 * needs no knowledge of names.
 */
#include "AudioInput.h"
#include "AudioFileView.h"
#include "InputFile.h"

#include <cmath>

// Searches one whole channel after another, so the place returned is the first in the lowest
// affected channel, which need not be the earliest in time. Both numbers count from 0, and an
// empty buffer gives nothing.
std::optional<SamplePlace> find_non_finite_sample (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer (channel);
        for (int index = 0; index < audio.getNumSamples(); ++index)
            if (!std::isfinite (samples[index]))
                return SamplePlace{channel, index};
    }
    return std::nullopt;
}

std::optional<InputAudio>
read_input_audio (std::unique_ptr<juce::InputStream> bytes, juce::int64 most_frames, juce::String& error)
{
    auto view = view_audio_file (std::move (bytes), error);
    if (!view)
        return std::nullopt;

    // The released stream belongs to the reader from here on; the true makes JUCE delete it if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (view->format->createReaderFor (view->stream.release(), true));
    if (reader == nullptr)
    {
        error = "not a WAV, AIFF or FLAC file this tool can decode";
        return std::nullopt;
    }
    // Put as "not within the range" so that a rate that is NaN, for which both comparisons are
    // false, is refused too.
    if (!(reader->sampleRate >= lowest_sample_rate && reader->sampleRate <= highest_sample_rate))
    {
        error = "its sample rate, " + juce::String (reader->sampleRate) + " Hz, is outside " +
                juce::String ((int)lowest_sample_rate) + " to " + juce::String ((int)highest_sample_rate) + " Hz";
        return std::nullopt;
    }
    if (reader->numChannels < 1 || reader->numChannels > (unsigned int)most_input_channels)
    {
        error = "it has " + juce::String (reader->numChannels) + " channels; this tool reads 1 to " +
                juce::String (most_input_channels);
        return std::nullopt;
    }

    // What the decoder found in the file; the header may promise less (then the rest is not
    // this file's audio) or more (the file was cut short).
    const auto found = reader->lengthInSamples;
    // With 1000 frames declared and 1200 found, 1000 are read; with 1000 declared and 800 found,
    // 800 are read and the warning below is set.
    const auto length = view->declared_frames ? juce::jmin (*view->declared_frames, found) : found;
    if (length <= 0)
    {
        error = "it holds no audio";
        return std::nullopt;
    }
    // This has to come before the buffer is sized: the casts to int below hold only while
    // most_frames fits an int.
    if (length > most_frames)
    {
        error = "it holds " + juce::String (length) + " sample frames, more than this tool reads (" +
                juce::String (most_frames) + ")";
        return std::nullopt;
    }

    InputAudio input;
    if (view->declared_frames && found < *view->declared_frames)
        input.warning = "ends after " + juce::String (found) + " of the " + juce::String (*view->declared_frames) +
                        " sample frames its header gives; rendering the " + juce::String (found) + " it holds";
    input.sample_rate = reader->sampleRate;
    input.audio.setSize (2, (int)length);
    // Both flags ask for the left and right channels; when the file has only one, JUCE copies it
    // into the second.
    reader->read (&input.audio, 0, (int)length, 0, true, true);
    if (const auto place = find_non_finite_sample (input.audio))
    {
        error = "sample " + juce::String (place->index) + " of channel " + juce::String (place->channel + 1) +
                " is not a finite number";
        return std::nullopt;
    }
    return input;
}

std::optional<InputAudio> read_input_audio (const juce::File& file, juce::int64 most_frames, juce::String& error)
{
    const auto failed = [&] (const juce::String& reason)
    {
        error = "cannot read " + file.getFullPathName() + ": " + reason;
        return std::nullopt;
    };

    const auto kind = check_regular_file (file);
    if (kind.failed())
        return failed (kind.getErrorMessage());
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (!stream->openedOk())
        return failed (stream->getStatus().getErrorMessage());

    // The inner overload fills this local string, so that the caller's error is set once, with the
    // path in front.
    juce::String reason;
    auto input = read_input_audio (std::move (stream), most_frames, reason);
    if (!input)
        return failed (reason);
    // The warning begins with a verb, "ends after", so the path in front completes the sentence.
    if (input->warning.isNotEmpty())
        input->warning = file.getFullPathName() + " " + input->warning;
    return input;
}
