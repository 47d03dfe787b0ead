// The factory presets that ship: where each form of the plug-in looks for them, that the build
// puts them there, and that every one of them plays.

#include "FactoryPresetFolder.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Both paths are compiled in: the presets in the source tree, and the folder the build writes the
// plug-in forms to.
const juce::File shipped_folder{LOFTMERE_FACTORY_PRESET_SOURCES};
const juce::File artefacts{LOFTMERE_ARTEFACTS};

// Looks in the folder itself, not below it. The order in which files are found is not fixed, so
// they are sorted: the playing test draws one random sequence across all presets, and a fixed
// order gives each the same noise on every run.
juce::Array<juce::File> shipped_files()
{
    auto files = shipped_folder.findChildFiles (juce::File::findFiles, false, "*.preset");
    files.sort();
    return files;
}
} // namespace

TEST (FactoryPresetFolder, EachFormLooksInsideItsOwnBundleOrBesideItsBinFolder)
{
    // The path of a running binary and the folder that must be tried first for it.
    struct Case
    {
        const char* module;
        const char* first_candidate;
    };
    // Three shapes of path. A VST3 binary leads up to Contents and then into Resources, an LV2
    // library to the folder beside it, and a plain program out of its own folder into share:
    // /usr/bin/loftmere gives /usr/share/loftmere/presets.
    const Case cases[] = {
        {"/usr/lib/vst3/LOFTMERE.vst3/Contents/x86_64-linux/LOFTMERE.so",
         "/usr/lib/vst3/LOFTMERE.vst3/Contents/Resources/presets"},
        {"/home/u/.vst3/LOFTMERE.vst3/Contents/aarch64-linux/LOFTMERE.so",
         "/home/u/.vst3/LOFTMERE.vst3/Contents/Resources/presets"},
        {"/usr/lib/lv2/LOFTMERE.lv2/libLOFTMERE.so", "/usr/lib/lv2/LOFTMERE.lv2/presets"},
        {"/home/u/.lv2/LOFTMERE.lv2/libLOFTMERE.so", "/home/u/.lv2/LOFTMERE.lv2/presets"},
        {"/usr/bin/loftmere", "/usr/share/loftmere/presets"},
        {"/home/u/.local/bin/loftmere", "/home/u/.local/share/loftmere/presets"},
        {"/b/source/Loftmere_artefacts/Release/Standalone/LOFTMERE",
         "/b/source/Loftmere_artefacts/Release/share/loftmere/presets"},
        // A host program is no bundle: only the folder beside its bin folder.
        {"/usr/bin/ardour", "/usr/share/loftmere/presets"},
    };
    for (const auto& c : cases)
    {
        // The candidates follow from the path alone, so none of these places needs to exist on the
        // machine running the test. Further candidates may follow the first and are not checked.
        const auto candidates = FactoryPresetFolder::candidates_for (juce::File (c.module));
        ASSERT_FALSE (candidates.isEmpty()) << c.module;
        EXPECT_EQ (candidates.getFirst().getFullPathName(), c.first_candidate) << c.module;
    }
    // With no module path there is nothing to search from.
    EXPECT_TRUE (FactoryPresetFolder::candidates_for ({}).isEmpty());
}

TEST (FactoryPresetFolder, TheBuildPutsEveryPresetIntoEachForm)
{
    const auto files = shipped_files();
    // Guards the loops below, which would pass without checking anything if the source folder were
    // not found.
    ASSERT_GE (files.size(), 13);
    for (const auto& place : {FactoryPresetFolder::in_bundle (artefacts.getChildFile ("VST3/LOFTMERE.vst3")),
                              FactoryPresetFolder::in_bundle (artefacts.getChildFile ("LV2/LOFTMERE.lv2")),
                              artefacts.getChildFile ("share/loftmere/presets")})
    {
        // The count catches a preset left in the build after it was removed from the sources. The
        // comparison of contents catches one that is absent or out of date.
        EXPECT_EQ (place.getNumberOfChildFiles (juce::File::findFiles, "*.preset"), files.size())
            << place.getFullPathName();
        for (const auto& file : files)
            EXPECT_TRUE (place.getChildFile (file.getFileName()).hasIdenticalContentTo (file))
                << place.getFullPathName() << " " << file.getFileName();
    }
}

TEST (FactoryPresetFolder, ThePlugInCodeFindsThemInTheBuildTree)
{
    // A test program sits in no bundle: the build tree's copy is what is left.
    Utilities::PresetManager::setFactoryDirectory ({});
    // The override was just cleared, so this is the folder the plug-in code finds by itself.
    const auto found = Utilities::PresetManager::getFactoryDirectory();
    EXPECT_TRUE (found.isDirectory());
    EXPECT_EQ (found, artefacts.getChildFile ("share/loftmere/presets"));
    EXPECT_EQ (Utilities::PresetManager::getFactoryPresetNames()[0], "DEFAULT");
}

// Every shipped preset: all eight controls and a microphone set on purpose, loading through the
// same reader as the user's presets, and playing a short burst into a finite, unclipped room.
TEST (ShippedPresets, EachSetsEverythingLoadsAndPlaysFinite)
{
    // An empty user folder keeps presets installed on the machine out of the test, and the factory
    // folder points straight at the sources rather than at the build's copy.
    const auto user_folder = juce::File::createTempFile ("loftmere-shipped");
    user_folder.createDirectory();
    Utilities::PresetManager::setPresetDirectory (user_folder);
    Utilities::PresetManager::setFactoryDirectory (shipped_folder);

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (rate, block);
    juce::MidiBuffer midi;
    juce::Random random (1234);

    for (const auto& file : shipped_files())
    {
        const auto name = file.getFileNameWithoutExtension();
        SCOPED_TRACE (name);
        // Parsed here as well as through load_preset because a preset that leaves out parameters
        // still loads. Only a look at the file itself shows that each one is set.
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        for (const auto& entry : ParameterIds::table)
        {
            // Built from pointer and length, so the id need not end in a zero.
            const auto id = juce::String (entry.id.data(), entry.id.size());
            const auto* param = xml->getChildByAttribute ("id", id);
            ASSERT_NE (param, nullptr) << id;
            // With no value attribute this is NaN, which fails both comparisons below and so the
            // check.
            const auto value = param->getDoubleAttribute ("value", std::nan (""));
            EXPECT_TRUE (value >= entry.min && value <= entry.max) << id << " " << value;
        }
        const auto microphone = xml->getIntAttribute ("selected_microphone", -1);
        ASSERT_TRUE (Microphones::is_valid (microphone));

        // Selects a microphone other than the preset's, 1 if the preset uses 0 and otherwise 0, so
        // the load has to bring about the change.
        processor.select_microphone_now (microphone == 0 ? 1 : 0);
        ASSERT_TRUE (processor.load_preset (name));
        processor.wait_for_response();
        EXPECT_EQ (processor.loaded_microphone(), microphone);
        EXPECT_EQ (processor.preset_manager.getCurrentPresetName(), name);
        // One processor plays the presets in turn. The reset stands before the first block so that
        // the previous room's tail does not count towards this preset's peak and energy.
        processor.reset();

        // 0.1 s of decaying noise at -6 dBFS peak, then silence: the room rings on after it.
        float peak = 0.0f;
        double tail_energy = 0.0;
        bool finite = true;
        juce::AudioBuffer<float> buffer (2, block);
        // Whole blocks until one second is covered: 94 blocks of 512, or 48128 samples.
        for (int start = 0; start < (int)rate; start += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto t = (start + i) / rate;
                // The envelope has fallen to about 0.018 when the burst stops at 0.1 s. Random
                // numbers are drawn during the burst alone, 4800 for each preset.
                const auto x =
                    t < 0.1 ? 0.5f * (random.nextFloat() * 2.0f - 1.0f) * std::exp ((float)(-t / 0.03)) : 0.0f;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < block; ++i)
                {
                    const auto y = buffer.getSample (channel, i);
                    // Kept apart from the peak because std::max leaves the old peak in place when
                    // compared with NaN, so a NaN would not show there.
                    finite = finite && std::isfinite (y);
                    peak = std::max (peak, std::abs (y));
                    // The input has been silent for 0.1 s by then, so this energy belongs to the
                    // room and not to the dry burst.
                    if ((start + i) / rate > 0.2)
                        tail_energy += (double)y * y;
                }
        }
        EXPECT_TRUE (finite);
        EXPECT_LT (peak, 1.0f);
        // The lower bounds on peak and tail energy fail a preset that plays silence, which would
        // pass the two checks above.
        EXPECT_GT (peak, 0.01f);
        EXPECT_GT (tail_energy, 1e-6);
    }

    Utilities::PresetManager::setPresetDirectory ({});
    Utilities::PresetManager::setFactoryDirectory ({});
    user_folder.deleteRecursively();
}
