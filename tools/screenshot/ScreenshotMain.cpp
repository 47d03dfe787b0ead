// loftmere-screenshot: renders the LOFTMERE window, with music-like audio flowing through it
// so both spectra show, into a PNG for the README.

#include "PluginEditor.h"

#include <iostream>
#include <numbers>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    if (argc != 2)
    {
        std::cerr << "Usage: loftmere-screenshot OUTPUT.png\n";
        return 1;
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
    editor.setVisible (true);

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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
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
