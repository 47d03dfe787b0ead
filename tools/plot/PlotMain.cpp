// loftmere-plot: draws a dry file and its renderings through LOFTMERE as a PNG: level over
// time above, average spectra below, so a rendering can be judged at a glance.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr int width = 1200;
constexpr int panel_height = 220;
// Also the space for labels: dB values go in the left margin, seconds and frequencies just under
// each panel.
constexpr int margin = 50;
const juce::Colour background{18, 18, 18};
const juce::Colour grid{48, 48, 48};
const juce::Colour text{190, 190, 190};
// Picked by a track's position modulo 6, so the first file is grey and a seventh would be grey
// again.
const juce::Colour palette[]{juce::Colour (150, 150, 150),
                             juce::Colour (238, 25, 6),
                             juce::Colour (240, 160, 40),
                             juce::Colour (60, 150, 230),
                             juce::Colour (120, 200, 90),
                             juce::Colour (200, 90, 200)};

// One input file mixed down to a single channel, with the sample rate that turns sample positions
// into seconds and FFT bins into hertz.
struct Track
{
    juce::String name;
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
};

// Gives nothing for a file that cannot be decoded, is empty or is longer than 28,800,000 samples,
// which is ten minutes at 48 kHz but five at 96 kHz. The limit also keeps the length within an int
// for the buffers below.
std::optional<Track> read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > 48000 * 600)
        return std::nullopt;
    Track track{file.getFileNameWithoutExtension(),
                juce::AudioBuffer<float> (1, (int)reader->lengthInSamples),
                reader->sampleRate};
    juce::AudioBuffer<float> stereo (2, (int)reader->lengthInSamples);
    // With both flags set, JUCE copies a mono file into both channels, so the halved sum below
    // returns it at its own level. A stereo file becomes the average of left and right, where
    // parts in opposite phase cancel.
    reader->read (&stereo, 0, stereo.getNumSamples(), 0, true, true);
    track.audio.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    track.audio.addFrom (0, 0, stereo, 1, 0, stereo.getNumSamples());
    track.audio.applyGain (0.5f);
    return track;
}

// A line through points added in order.
struct Polyline
{
    void add (juce::Point<float> point)
    {
        // A juce::Path that begins with lineTo starts from the origin, which would draw a stray
        // line from the image's corner to the first point.
        if (started)
            path.lineTo (point);
        else
            path.startNewSubPath (point);
        started = true;
    }

    juce::Path path;
    bool started = false;
};

// Average magnitude spectrum in dB over Hann-windowed 4096-point frames.
std::vector<float> average_spectrum (const Track& track)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    // Normalised, so the window's average gain is 1 and a full-scale sine on a bin centre reaches
    // a magnitude of about size / 2 = 2048.
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, true);
    std::vector<double> sum (size / 2 + 1, 0.0);
    // Twice the frame size because JUCE's transform works in place and needs the second half as
    // workspace.
    std::vector<float> frame (2 * size);
    int frames = 0;
    // Frames overlap by half and a partial one at the end is left out: 10000 samples give frames
    // at 0, 2048 and 4096. A file shorter than 4096 samples gives none.
    for (int start = 0; start + size <= track.audio.getNumSamples(); start += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (track.audio.getReadPointer (0, start), size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);
        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += (double)frame[k] * frame[k];
    }
    std::vector<float> db (sum.size(), -120.0f);
    // Power is averaged before the logarithm, so loud frames weigh more than they would in an
    // average of dB values. Subtracting 20 log10 (2048), about 66.2 dB, puts a full-scale sine at
    // 0 dB, and 1e-20 keeps the logarithm finite for silence. With no frames the bins stay at -120
    // dB.
    for (size_t k = 0; k < sum.size() && frames > 0; ++k)
        db[k] = (float)(10.0 * std::log10 (sum[k] / frames + 1e-20) - 20.0 * std::log10 (size / 2.0));
    return db;
}

// Level over time: the RMS of 10 ms windows in dB, which shows the rooms' tails.
void draw_levels (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Track>& tracks)
{
    constexpr float floor_db = -72.0f;
    // 0 dB lands on the top edge, -36 dB halfway down and -72 dB on the bottom edge; levels
    // outside that range stay on the nearer edge.
    auto y_of = [&] (float db) { return area.getY() + juce::jlimit (0.0f, 1.0f, db / floor_db) * area.getHeight(); };

    // The tracks share one time axis, scaled to the longest, so a wet file's tail shows as the
    // part running on past the dry one. The small starting value keeps the divisions below away
    // from zero.
    double longest = 0.001;
    for (const auto& t : tracks)
        longest = std::max (longest, t.audio.getNumSamples() / t.rate);

    g.setFont (12.0f);
    // Lines run from 0 to -60 dB; the panel's frame already marks -72 dB.
    for (int db = 0; db > (int)floor_db; db -= 12)
    {
        g.setColour (grid);
        g.drawHorizontalLine ((int)y_of ((float)db), area.getX(), area.getRight());
        g.setColour (text);
        g.drawText (
            juce::String (db) + " dB", 4, (int)y_of ((float)db) - 7, margin - 8, 14, juce::Justification::right);
    }
    for (int second = 0; second <= (int)longest; ++second)
    {
        const auto x = area.getX() + (float)(second / longest) * area.getWidth();
        g.setColour (grid);
        g.drawVerticalLine ((int)x, area.getY(), area.getBottom());
        g.setColour (text);
        g.drawText (
            juce::String (second) + " s", (int)x - 20, (int)area.getBottom() + 2, 40, 14, juce::Justification::centred);
    }
    g.setColour (grid);
    g.drawRect (area);

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto& track = tracks[i];
        // 480 samples at 48 kHz. At least one, or the loop below would not advance.
        const auto window = std::max (1, (int)(0.01 * track.rate));
        Polyline line;
        for (int start = 0; start + window <= track.audio.getNumSamples(); start += window)
        {
            const auto rms = track.audio.getRMSLevel (0, start, window);
            // Digital silence has no logarithm, so it is put on the floor.
            const auto db = rms > 0.0f ? 20.0f * std::log10 (rms) : floor_db;
            // Each level is placed at the middle of its window, not at its start.
            line.add ({area.getX() + (float)((start + window / 2) / track.rate / longest) * area.getWidth(), y_of (db)});
        }
        g.setColour (palette[i % 6]);
        g.strokePath (line.path, juce::PathStrokeType (1.3f));
    }
}

void draw_spectra (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Track>& tracks)
{
    // A logarithmic axis from 20 Hz to 20 kHz, a ratio of 1000: 200 Hz lies at log 10 / log 1000,
    // a third of the width.
    auto x_of = [&] (double f)
    { return area.getX() + (float)(std::log (f / 20.0) / std::log (1000.0)) * area.getWidth(); };
    auto y_of = [&] (float db) { return area.getY() + juce::jlimit (0.0f, 1.0f, -db / 100.0f) * area.getHeight(); };

    g.setColour (grid);
    g.drawRect (area);
    g.setFont (12.0f);
    for (const auto f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
    {
        g.setColour (grid);
        g.drawVerticalLine ((int)x_of (f), area.getY(), area.getBottom());
        g.setColour (text);
        g.drawText (f >= 1000.0 ? juce::String (f / 1000.0) + "k" : juce::String ((int)f),
                    (int)x_of (f) - 20,
                    (int)area.getBottom() + 2,
                    40,
                    14,
                    juce::Justification::centred);
    }
    for (int db = -20; db > -100; db -= 20)
    {
        g.setColour (grid);
        g.drawHorizontalLine ((int)y_of ((float)db), area.getX(), area.getRight());
        g.setColour (text);
        g.drawText (
            juce::String (db) + " dB", 4, (int)y_of ((float)db) - 7, margin - 8, 14, juce::Justification::right);
    }

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto spectrum = average_spectrum (tracks[i]);
        Polyline line;
        // Starts at bin 1, as bin 0 is the constant offset and has no place on a logarithmic axis.
        for (size_t k = 1; k < spectrum.size(); ++k)
        {
            // 4096 has to stay equal to the frame size in average_spectrum. At 48 kHz the bins lie
            // 11.7 Hz apart, so the first one drawn is bin 2 at 23.4 Hz. Using the track's own
            // rate lines up files of different rates.
            const auto f = (double)k * tracks[i].rate / 4096.0;
            if (f >= 20.0 && f <= 20000.0)
                line.add ({x_of (f), y_of (spectrum[k])});
        }
        g.setColour (palette[i % 6]);
        g.strokePath (line.path, juce::PathStrokeType (1.5f));
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    if (argc < 4)
    {
        std::cerr << "Usage: loftmere-plot OUTPUT.png DRY.wav WET.wav [WET2.wav ...]\n"
                     "Draws the files' levels over time and average spectra, the first (dry) one in grey.\n";
        return 1;
    }

    std::vector<Track> tracks;
    // One unreadable file ends the run here, before the output file is touched.
    for (int i = 2; i < argc; ++i)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
        auto track = read (file);
        if (!track)
        {
            std::cerr << "loftmere-plot: cannot read " << file.getFullPathName() << "\n";
            return 1;
        }
        tracks.push_back (std::move (*track));
    }

    // Two panels, three margins and 20 pixels of legend per file: two files give 440 + 150 + 40 =
    // 630.
    const auto height = 2 * panel_height + 3 * margin + 20 * (int)tracks.size();
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        // Kept in its own scope so that drawing has ended before the image is encoded.
        juce::Graphics g (image);
        g.fillAll (background);
        const auto inner = (float)(width - 2 * margin);
        draw_levels (g, {(float)margin, (float)margin, inner, (float)panel_height}, tracks);
        draw_spectra (g, {(float)margin, (float)(2 * margin + panel_height), inner, (float)panel_height}, tracks);

        g.setFont (14.0f);
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            // The extra 24 pixels clear the frequency labels, which take up the first 16 below the
            // lower panel.
            const auto y = 2 * panel_height + 2 * margin + 24 + 20 * (int)i;
            g.setColour (palette[i % 6]);
            g.fillRect (margin, y + 4, 24, 6);
            g.setColour (text);
            g.drawText (tracks[i].name, margin + 32, y, 600, 14, juce::Justification::left);
        }
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // A JUCE FileOutputStream writes on from the end of an existing file, so without this the new
    // picture would follow the old one's bytes.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "loftmere-plot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
