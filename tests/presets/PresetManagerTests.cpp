// Preset files in a folder of the test's own.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Each test starts with an empty preset folder and a new processor at its default values. The
// factory folder is named but not created, so the factory list is empty.
class Presets : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        Utilities::PresetManager::setPresetDirectory (folder);
        // The user's own presets alone, unless a test ships factory presets of its own.
        Utilities::PresetManager::setFactoryDirectory (factory);
    }

    void TearDown() override
    {
        // Clears the static folder settings before the folders are deleted, as they would
        // otherwise carry over into the next test.
        Utilities::PresetManager::setPresetDirectory ({});
        Utilities::PresetManager::setFactoryDirectory ({});
        folder.deleteRecursively();
        factory.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
    // Takes the normalised 0 to 1 value, while value() returns the parameter's own units: set
    // ("Mix", 0.8f) is read back as 80.
    void set (const char* id, float normalised)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }

    juce::File folder = juce::File::createTempFile ("loftmere-presets");
    juce::File factory = juce::File::createTempFile ("loftmere-factory-presets");
    AudioPluginAudioProcessor processor;
    Utilities::PresetManager& presets = processor.preset_manager;
};
} // namespace

TEST_F (Presets, ListsPresetFilesOnlyWithTheDefaultFirst)
{
    // "Default" has to come before "a", and "a.b" keeps its inner dot because just the last
    // extension is removed. The text file is left out.
    for (const auto* name : {"b.preset", "Default.preset", "a.preset", "a.b.preset", "notes.txt"})
        file (name).replaceWithText ("<op/>");
    // A folder with the right extension is no preset and must not be listed.
    file ("x.preset").createDirectory();

    EXPECT_EQ (Utilities::PresetManager::getAllPresetNames(), juce::StringArray ({"Default", "a", "a.b", "b"}));
}

TEST_F (Presets, AMissingOrEmptyFolderListsNothing)
{
    EXPECT_TRUE (Utilities::PresetManager::getAllPresetNames().isEmpty());
    Utilities::PresetManager::setPresetDirectory (folder.getChildFile ("missing"));
    EXPECT_TRUE (Utilities::PresetManager::getAllPresetNames().isEmpty());
}

TEST_F (Presets, SaveLoadAndDelete)
{
    set ("Mix", 0.8f);
    set ("Pre Delay", 0.25f);
    // Sets the microphone as a property of the parameter state rather than through
    // select_microphone. Both selected_mic and loaded_microphone are expected to be 14 once the
    // preset has been loaded.
    processor.parameters.state.setProperty (AudioPluginAudioProcessor::mic_id, 14, nullptr);
    ASSERT_TRUE (presets.savePreset ("Vocal Room"));
    EXPECT_TRUE (file ("Vocal Room.preset").existsAsFile());
    EXPECT_EQ (presets.getCurrentPresetName(), "Vocal Room");
    EXPECT_TRUE (Utilities::PresetManager::getAllPresetNames().contains ("Vocal Room"));

    // Moves both parameters off the saved values, so that 80 and 0.25 can only come back from the
    // file.
    set ("Mix", 0.1f);
    set ("Pre Delay", 0.9f);
    ASSERT_TRUE (processor.load_preset ("Vocal Room"));
    processor.wait_for_response();
    EXPECT_NEAR (value ("Mix"), 80.0f, 1e-4f);
    EXPECT_NEAR (value ("Pre Delay"), 0.25f, 1e-6f);
    EXPECT_EQ (processor.selected_mic.load(), 14);
    EXPECT_EQ (processor.loaded_microphone(), 14);

    // Deleting the preset that is current also clears the current name.
    presets.deletePreset ("Vocal Room");
    EXPECT_FALSE (file ("Vocal Room.preset").exists());
    EXPECT_TRUE (presets.getCurrentPresetName().isEmpty());

    // The name is cleared even when the deleted preset has no file and is not the current one.
    presets.setCurrentPresetName ("gone");
    presets.deletePreset ("never existed");
    EXPECT_TRUE (presets.getCurrentPresetName().isEmpty());
}

TEST_F (Presets, NamesThatWouldLeaveTheFolderAreRefused)
{
    // A real preset just outside the folder: a name that got through would find a file to load,
    // overwrite or delete.
    const auto outside = folder.getParentDirectory().getChildFile ("loftmere-outside.preset");
    outside.replaceWithText ("<op><PARAM id=\"Mix\" value=\"99\"/></op>");

    // Covers parent and current folder, both kinds of slash, a control character and the empty
    // name. Saving, loading and deleting are each tried, not just the name check.
    for (const auto* name : {"../loftmere-outside", "..", ".", "sub/name", "back\\slash", "tab\tname", ""})
    {
        EXPECT_FALSE (Utilities::PresetManager::isAllowedName (name)) << name;
        EXPECT_FALSE (presets.savePreset (name)) << name;
        EXPECT_FALSE (processor.load_preset (name)) << name;
        presets.deletePreset (name);
    }
    EXPECT_TRUE (outside.existsAsFile());
    // 25 is Mix's default, so the 99 of the outside file was not applied.
    EXPECT_NEAR (value ("Mix"), 25.0f, 1e-4f);
    // Folders are counted too, so a "sub" folder made for "sub/name" would be noticed.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    outside.deleteFile();

    // Spaces at either end, brackets and dots within a name are allowed.
    EXPECT_TRUE (Utilities::PresetManager::isAllowedName ("  Big Hall (2) .v1 "));
}

TEST_F (Presets, UnreadablePresetFilesChangeNothing)
{
    // The broken, foreign and malformed files all carry a Mix of 1, so 60 shows that nothing was
    // applied before the file was refused.
    set ("Mix", 0.6f);
    presets.setCurrentPresetName ("Mine");
    file ("broken.preset").replaceWithText ("<op><PARAM id=\"Mix\" value=\"1\"");
    // Well-formed, but its root element is not "op".
    file ("foreign.preset").replaceWithText ("<other><PARAM id=\"Mix\" value=\"1\"/></other>");
    file ("binary.preset").replaceWithData ("\x01\x02\x03", 3);
    // Malformed UTF-8 once made the XML reader run past the end of the text.
    const std::string malformed = "<op selected_microphone=\"3\"><PARAM id=\"Mix\" value=\"1\"/>\xf9\xf9\xf9\xf9</op>";
    // Written as raw data with a byte count, so the malformed bytes reach the file unchanged.
    file ("malformed.preset").replaceWithData (malformed.data(), malformed.size());

    for (const auto* name : {"broken", "foreign", "binary", "malformed", "missing"})
    {
        EXPECT_FALSE (processor.load_preset (name)) << name;
        EXPECT_NEAR (value ("Mix"), 60.0f, 1e-4f) << name;
        EXPECT_EQ (presets.getCurrentPresetName(), "Mine") << name;
    }
}

TEST_F (Presets, DefaultPresetIsRecognisedIgnoringCase)
{
    for (const auto* name : {"default", "Default", "DEFAULT"})
        EXPECT_TRUE (Utilities::PresetManager::isDefaultPreset (name)) << name;
    // Case is ignored but a trailing space is not.
    EXPECT_FALSE (Utilities::PresetManager::isDefaultPreset ("DEFAULT "));
}

TEST_F (Presets, PresetWithoutAValidMicrophonePlaysTheDefaultOne)
{
    // One file names no microphone, the other an index out of range. Both still load, and the
    // microphone falls back to 5.
    file ("none.preset").replaceWithText ("<op><PARAM id=\"Mix\" value=\"30\"/></op>");
    file ("far.preset").replaceWithText ("<op selected_microphone=\"99\"/>");
    for (const auto* name : {"none", "far"})
    {
        // Starts each round on 12, so a load that left the microphone alone would be seen as 12
        // and not 5.
        processor.select_microphone (12);
        ASSERT_TRUE (processor.load_preset (name));
        processor.wait_for_response();
        EXPECT_EQ (processor.selected_mic.load(), 5) << name;
        EXPECT_EQ (processor.loaded_microphone(), 5) << name;
    }
}

TEST_F (Presets, ValuesThatAreNotNumbersLoadAsTheDefaults)
{
    // Both parameters are moved off their defaults first, so 25 and 0 show a reset and not
    // untouched values.
    set ("Mix", 0.8f);
    set ("Low Cut", 0.5f);
    // Text that reads as NaN or infinity is replaced by the default, while 1e9 is a number and is
    // held to the top of Drive's range, 100. The file as a whole still loads, microphone included.
    file ("Broken.preset").replaceWithText (R"(<op selected_microphone="3"><PARAM id="Mix" value="nan"/>)"
                                            R"(<PARAM id="Low Cut" value="-inf"/><PARAM id="Drive" value="1e9"/></op>)");
    ASSERT_TRUE (processor.load_preset ("Broken"));
    EXPECT_EQ (value ("Mix"), 25.0f);
    EXPECT_EQ (value ("Low Cut"), 0.0f);
    EXPECT_EQ (value ("Drive"), 100.0f); // finite: clamped
    EXPECT_EQ (processor.loaded_microphone(), 3);
}
