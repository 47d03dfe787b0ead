// loftmere-screenshot: renders the LOFTMERE window, with music-like audio flowing through it
// so both spectra show, into a PNG for the README.
//
//     loftmere-screenshot [--scale PERCENT] OUTPUT.png
//     loftmere-screenshot [--scale PERCENT] --response FILE OUTPUT.png
//     loftmere-screenshot [--scale PERCENT] --synthetic-response OUTPUT.png
//
// --scale shows the window at one of its sizes, 100 (the default), 125, 150 or 200 percent,
// as a user's choice would, without reading or changing that choice.
// With --response the window loads FILE as the user's own room and shows it on the YOUR ROOM
// tab; --synthetic-response does the same with a decaying stereo room the tool makes itself
// (written as "Synthetic hall.wav" to a temporary folder).

#include "PluginEditor.h"
#include "SyntheticRoom.h"
#include "gui/WindowScale.h"

#include <iostream>
#include <numbers>

namespace
{
int usage()
{
    std::cerr << "Usage: loftmere-screenshot [--scale 100|125|150|200] [--response FILE | --synthetic-response] "
                 "OUTPUT.png\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::StringArray arguments (argv + 1, argc - 1);
    int percent = WindowScale::default_percent;
    if (arguments.size() >= 2 && arguments[0] == "--scale")
    {
        percent = WindowScale::parse (arguments[1]);
        if (juce::String (percent) != arguments[1])
            return usage();
        arguments.removeRange (0, 2);
    }
    const auto synthetic = arguments.size() == 2 && arguments[0] == "--synthetic-response";
    const auto given = arguments.size() == 3 && arguments[0] == "--response";
    if ((arguments.size() != 1 && !synthetic && !given) || arguments[arguments.size() - 1].startsWith ("-"))
        return usage();
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[arguments.size() - 1]);

    // The response to show on the YOUR ROOM tab, if any.
    const auto made_folder = juce::File::createTempFile ("");
    const juce::ScopeGuard remove_made_folder{[&] { made_folder.deleteRecursively(); }};
    juce::File response;
    if (given)
    {
        response = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[1]);
    }
    else if (synthetic)
    {
        made_folder.createDirectory();
        response = made_folder.getChildFile ("Synthetic hall.wav");
        if (!write_synthetic_room (response, 48000.0))
        {
            std::cerr << "loftmere-screenshot: cannot write " << response.getFullPathName() << "\n";
            return 1;
        }
    }

    // A private preset folder, so the shot never shows (or creates) the user's presets.
    const juce::TemporaryFile presets;
    presets.getFile().createDirectory();
    Utilities::PresetManager::setPresetDirectory (presets.getFile());

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (rate, block);
    processor.parameters.getParameter ("Mix")->setValueNotifyingHost (0.35f);
    processor.parameters.getParameter ("Size")->setValueNotifyingHost (0.62f);
    processor.parameters.getParameter ("Pre Delay")->setValueNotifyingHost (0.3f);
    processor.parameters.getParameter ("High Cut")->setValueNotifyingHost (0.85f);

    AudioPluginAudioProcessorEditor editor (processor);
    editor.show_window_scale (percent);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    if (response != juce::File())
    {
        editor.open_response_file (response);
        processor.wait_for_response();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        if (!processor.plays_own_response())
        {
            std::cerr << "loftmere-screenshot: " << processor.own_response_error() << "\n";
            return 1;
        }
    }

    // A chord with a decaying pluck envelope and a little noise, a few blocks per display tick.
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    long t = 0;
    for (int tick = 0; tick < 40; ++tick)
    {
        for (int b = 0; b < 2; ++b)
        {
            for (int i = 0; i < block; ++i, ++t)
            {
                const auto seconds = (double)t / rate;
                const auto envelope = std::exp (-3.0 * std::fmod (seconds, 0.5));
                double sample = 0.0;
                for (const auto frequency : {110.0, 164.8, 220.0, 277.2, 329.6, 440.0})
                    sample += std::sin (2.0 * std::numbers::pi * frequency * seconds) / 6.0;
                sample = 0.5 * envelope * sample + 0.01 * (random.nextFloat() - 0.5f);
                buffer.setSample (0, i, (float)sample);
                buffer.setSample (1, i, (float)sample);
            }
            processor.processBlock (buffer, midi);
        }
        editor.input_spectrum.tick();
        editor.output_spectrum.tick();
        juce::Image scratch (juce::Image::ARGB, 296, 148, true);
        juce::Graphics g (scratch);
        editor.input_spectrum.paint (g);
        editor.output_spectrum.paint (g);
    }
    // A button clicked from code stays down until it has been painted once (JUCE lets it
    // up on its next timer tick after a paint): a first picture lets the room buttons up.
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (shot, stream))
    {
        std::cerr << "loftmere-screenshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    Utilities::PresetManager::setPresetDirectory ({});
    return 0;
}
