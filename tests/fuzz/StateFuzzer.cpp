// Fuzzes the host state block: whatever bytes a host hands back, restoring them never
// crashes, leaves every parameter a number in its range and the microphone one of the 23, and
// the next block of audio stays finite.

#include "FuzzCheck.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
AudioPluginAudioProcessor& processor()
{
    static AudioPluginAudioProcessor* instance = []
    {
        // JUCE stays up for the whole process: the fuzzer ends with exit(), after which
        // nothing of JUCE may be torn down.
        juce::initialiseJuce_GUI();
        auto* p = new AudioPluginAudioProcessor();
        p->prepareToPlay (48000.0, 64);
        return p;
    }();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& plugin = processor();
    plugin.setStateInformation (data, (int) juce::jmin<size_t> (size, 1 << 20));

    check (Microphones::is_valid (plugin.selected_mic));
    for (auto* parameter : plugin.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto value = ranged->convertFrom0to1 (ranged->getValue());
            check (value >= ranged->getNormalisableRange().start && value <= ranged->getNormalisableRange().end);
        }

    // Whatever was restored, the audio stays finite.
    juce::AudioBuffer<float> audio (2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            audio.setSample (c, i, 0.5f * std::sin (0.1f * (float) (i + 7 * c)));
    juce::MidiBuffer midi;
    plugin.processBlock (audio, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            check (std::isfinite (audio.getSample (c, i)));

    // The state it now writes reads back.
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    check (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) != nullptr);
    return 0;
}
