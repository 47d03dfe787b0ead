// Fuzzes preset files: whatever a preset file holds, loading it never crashes, leaves every
// parameter a number in its range, and a file that is not a LOFTMERE preset changes nothing.

#include "FuzzCheck.h"
#include "PluginProcessor.h"


namespace
{
struct Rig
{
    Rig()
    {
        folder.createDirectory();
        Utilities::PresetManager::setPresetDirectory (folder);
        processor = std::make_unique<AudioPluginAudioProcessor>();
        processor->prepareToPlay (48000.0, 64);
    }

    // Never destroyed: JUCE stays up until the fuzzer's exit().
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::File folder = juce::File::createTempFile ("loftmere-preset-fuzz");
    std::unique_ptr<AudioPluginAudioProcessor> processor;
};

Rig& rig()
{
    static Rig* instance = new Rig();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();
    auto& plugin = *r.processor;
    const auto file = r.folder.getChildFile ("fuzz.preset");
    file.replaceWithData (data, size);

    plugin.preset_manager.setCurrentPresetName ("before");
    const auto before = plugin.parameters.copyState().createXml()->toString();
    const auto loaded = plugin.load_preset ("fuzz");

    if (! loaded)
    {
        check (plugin.preset_manager.getCurrentPresetName() == "before");
        check (plugin.parameters.copyState().createXml()->toString() == before);
    }
    check (Microphones::is_valid (plugin.selected_mic));
    for (auto* parameter : plugin.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto value = ranged->convertFrom0to1 (ranged->getValue());
            check (value >= ranged->getNormalisableRange().start && value <= ranged->getNormalisableRange().end);
        }
    return 0;
}
