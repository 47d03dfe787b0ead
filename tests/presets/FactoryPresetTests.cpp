// Factory presets next to the user's own, each in a folder of the test's own.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The two drum room presets differ in both microphone and Mix, so a value read after a load tells
// which file it came from: 30 is the factory's, 90 the user's.
constexpr const char* factory_drum_room = R"(<op selected_microphone="4"><PARAM id="Mix" value="30"/></op>)";
constexpr const char* user_drum_room = R"(<op selected_microphone="12"><PARAM id="Mix" value="90"/></op>)";

// Each test gets a fresh pair of folders and a processor of its own. The folders are static
// settings of the preset manager, so they hold for a second processor made inside a test as well.
class FactoryPresets : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& place : {folder, factory})
            place.createDirectory();
        Utilities::PresetManager::setPresetDirectory (folder);
        Utilities::PresetManager::setFactoryDirectory (factory);

        factory.getChildFile ("DEFAULT.preset").replaceWithText (R"(<op selected_microphone="5"/>)");
        factory.getChildFile ("Drum Room.preset").replaceWithText (factory_drum_room);
        factory.getChildFile ("Vocal Hall.preset")
            .replaceWithText (R"(<op selected_microphone="11"><PARAM id="Pre Delay" value="0.65"/></op>)");
        // The user's own, two of them named as factory presets.
        for (const auto* name : {"Mine", "beta", "Alpha", "default"})
            folder.getChildFile (juce::String (name) + ".preset").replaceWithText ("<op/>");
        // Spelled in lower case, so it clashes with the factory's "Drum Room" only if names are
        // compared ignoring case. With the four above, the user's folder holds five files.
        folder.getChildFile ("drum room.preset").replaceWithText (user_drum_room);
    }

    void TearDown() override
    {
        // The static settings outlive the fixture. Clearing them keeps a later test from looking
        // into the folders deleted below.
        Utilities::PresetManager::setPresetDirectory ({});
        Utilities::PresetManager::setFactoryDirectory ({});
        folder.deleteRecursively();
        factory.deleteRecursively();
    }

    // Reads the value in the parameter's own units, not the normalised one: Mix set to 0.6 reads
    // as 60.
    float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // createTempFile picks an unused name and creates nothing, which is why SetUp makes both
    // folders.
    juce::File folder = juce::File::createTempFile ("loftmere-user-presets");
    juce::File factory = juce::File::createTempFile ("loftmere-factory-presets");
    AudioPluginAudioProcessor processor;
    // Refers into the processor, so it has to be declared after it.
    Utilities::PresetManager& presets = processor.preset_manager;
};
} // namespace

TEST_F (FactoryPresets, AreListedFirstWithDefaultFirstAndHideSameNamedUserFiles)
{
    using Manager = Utilities::PresetManager;
    EXPECT_EQ (Manager::getFactoryPresetNames(), juce::StringArray ({"DEFAULT", "Drum Room", "Vocal Hall"}));
    // "default" and "drum room" are hidden by their factory namesakes. The rest sort ignoring
    // case: by character codes "Mine" would come before "beta".
    EXPECT_EQ (Manager::getUserPresetNames(), juce::StringArray ({"Alpha", "beta", "Mine"}));
    EXPECT_EQ (Manager::getAllPresetNames(),
               juce::StringArray ({"DEFAULT", "Drum Room", "Vocal Hall", "Alpha", "beta", "Mine"}));

    for (const auto* name : {"DEFAULT", "default", "drum room", "Vocal Hall"})
        EXPECT_TRUE (Manager::isFactoryPreset (name)) << name;
    // A trailing space or a path makes a different name, even where the path would lead to a
    // factory file.
    for (const auto* name : {"Mine", "Drum Room ", "../Drum Room", ""})
        EXPECT_FALSE (Manager::isFactoryPreset (name)) << name;
}

TEST_F (FactoryPresets, AreNeitherOverwrittenNorDeleted)
{
    // Mix at 50 differs from the 30 in the factory file and the 90 in the user's, so a save that
    // went through would show in the contents compared below.
    processor.parameters.getParameter ("Mix")->setValueNotifyingHost (0.5f);
    // Neither a refused save nor a refused delete may change the current name, so it starts as one
    // that is not in the list.
    presets.setCurrentPresetName ("Mine");
    for (const auto* name : {"Drum Room", "drum room", "DEFAULT", "Default", "VOCAL HALL"})
    {
        EXPECT_FALSE (presets.savePreset (name)) << name;
        EXPECT_FALSE (processor.save_preset (name)) << name;
        EXPECT_FALSE (presets.deletePreset (name)) << name;
        EXPECT_EQ (presets.getCurrentPresetName(), "Mine") << name;
    }
    EXPECT_EQ (factory.getChildFile ("Drum Room.preset").loadFileAsString(), factory_drum_room);
    // The file counts catch a save that wrote a new file under another spelling, such as "VOCAL
    // HALL", on a file system that tells the cases apart.
    EXPECT_EQ (factory.getNumberOfChildFiles (juce::File::findFiles), 3);
    // Nor does a same-named file of the user's change or go.
    EXPECT_EQ (folder.getChildFile ("drum room.preset").loadFileAsString(), user_drum_room);
    EXPECT_TRUE (folder.getChildFile ("default.preset").existsAsFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 5);
}

TEST_F (FactoryPresets, LoadLikeUserPresetsAndASameNamedUserFileNeverReplacesThem)
{
    for (const auto* name : {"drum room", "Drum Room"})
    {
        // Moves away from microphone 4 in each round, so that finding 4 afterwards is the work of
        // this load and not left from the round before.
        processor.select_microphone_now (20);
        ASSERT_TRUE (processor.load_preset (name)) << name;
        // The response has to be in place before loaded_microphone is compared.
        processor.wait_for_response();
        EXPECT_NEAR (value ("Mix"), 30.0f, 1e-4f) << name;
        EXPECT_EQ (processor.loaded_microphone(), 4) << name;
        // Named as it ships, whatever the spelling asked for.
        EXPECT_EQ (presets.getCurrentPresetName(), "Drum Room") << name;
    }

    ASSERT_TRUE (processor.load_preset ("Mine"));
    EXPECT_EQ (presets.getCurrentPresetName(), "Mine");
}

TEST_F (FactoryPresets, ASessionKeepsTheFactoryPresetItWasOn)
{
    ASSERT_TRUE (processor.load_preset ("Vocal Hall"));
    juce::MemoryBlock session;
    processor.getStateInformation (session);

    // A second processor starts with its own parameters, so the name, the microphone and the Pre
    // Delay found in it come from the session block.
    AudioPluginAudioProcessor reopened;
    reopened.setStateInformation (session.getData(), (int)session.getSize());
    reopened.wait_for_response();
    EXPECT_EQ (reopened.preset_manager.getCurrentPresetName(), "Vocal Hall");
    EXPECT_EQ (reopened.loaded_microphone(), 11);
    EXPECT_NEAR (reopened.parameters.getRawParameterValue ("Pre Delay")->load(), 0.65f, 1e-6f);
}

TEST_F (FactoryPresets, UnreadableFactoryFilesChangeNothingAndNamesStayInTheirFolder)
{
    factory.getChildFile ("Broken.preset").replaceWithText ("<op><PARAM id=\"Mix\" value=\"1\"");
    // Placed beside the factory folder, so "../loftmere-outside" leads to a real, readable preset.
    // The load must fail because of the name, not for want of a file.
    const auto outside = factory.getParentDirectory().getChildFile ("loftmere-outside.preset");
    outside.replaceWithText (R"(<op><PARAM id="Mix" value="99"/></op>)");

    // Mix at 60 is neither the 1 of the broken file nor the 99 of the outside one, so a partly
    // applied preset would show.
    processor.parameters.getParameter ("Mix")->setValueNotifyingHost (0.6f);
    presets.setCurrentPresetName ("Mine");
    for (const auto* name : {"Broken", "../loftmere-outside", "Missing"})
    {
        EXPECT_FALSE (processor.load_preset (name)) << name;
        EXPECT_NEAR (value ("Mix"), 60.0f, 1e-4f) << name;
        EXPECT_EQ (presets.getCurrentPresetName(), "Mine") << name;
    }
    outside.deleteFile();
}

TEST_F (FactoryPresets, WithoutAFactoryFolderOnlyTheUserPresetsAreListed)
{
    // With no factory names to hide them, the user's "default" and "drum room" appear again, and
    // "default" moves to the front.
    Utilities::PresetManager::setFactoryDirectory (factory.getChildFile ("missing"));
    EXPECT_TRUE (Utilities::PresetManager::getFactoryPresetNames().isEmpty());
    EXPECT_EQ (Utilities::PresetManager::getAllPresetNames(),
               juce::StringArray ({"default", "Alpha", "beta", "drum room", "Mine"}));
    ASSERT_TRUE (processor.load_preset ("drum room"));
    // 90 is the user's value: the same name gave the factory's 30 while that folder was set.
    EXPECT_NEAR (value ("Mix"), 90.0f, 1e-4f);
}
