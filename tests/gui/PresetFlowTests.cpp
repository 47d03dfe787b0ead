// The window's preset box, Save and Delete, with the dialogs answered by the test.

#include "PluginEditor.h"
#include "gui/PresetWindow.h"

#include <gtest/gtest.h>

namespace
{
// Drives the plugin window's preset box, Save and Delete against presets in temporary folders, and
// checks the dialogs, files, box text and loaded microphone that result. PresetFlows points the
// preset manager's directories at those folders and open() builds the window on its processor;
// FactoryPresetFlows adds factory and user presets. A test sets up its DialogScript before the
// click: the script polls by timer for the modal dialog, records title and message as a DialogSeen
// and closes it with the next answer. Work queued by a click needs the message loop to run before
// its results can be checked.
struct DialogSeen
{
    juce::String title;
    juce::String message;
};

// Answers the modal dialogs the next steps open, in order: each answer gets the dialog and
// returns the result to close it with. The script's state outlives it, so a timer still
// pending when a test ends finds it finished instead of gone.
class DialogScript
{
public:
    using Answer = std::function<int (juce::AlertWindow&)>;

    explicit DialogScript (std::vector<Answer> answers) : state (std::make_shared<State>())
    {
        state->pending = std::move (answers);
        schedule (state);
    }

    // An empty list is what answer() checks first, so a leftover timer returns without touching a
    // later test's dialog.
    ~DialogScript() { state->pending.clear(); }

    const std::vector<DialogSeen>& seen() const { return state->seen; }

private:
    struct State
    {
        std::vector<Answer> pending;
        std::vector<DialogSeen> seen;
        // A SafePointer turns null once the dialog is deleted, so a new dialog that happens to get
        // the same address is not mistaken for the one already answered.
        juce::Component::SafePointer<juce::Component> answered;
        // Polls in a row that found no new dialog, back to 0 at each one found. At 30 ms a poll,
        // the limit of 2000 gives up after about a minute.
        int waits = 0;
    };

    static void schedule (std::shared_ptr<State> state)
    {
        // Each poll schedules the next only while answers remain, so the chain of timers ends by
        // itself after the last answer.
        if (!state->pending.empty())
            juce::Timer::callAfterDelay (30, [state] { answer (state); });
    }

    static void answer (std::shared_ptr<State> state)
    {
        if (state->pending.empty())
            return;
        // The cast also gives null for a modal component that is not an alert window, which then
        // counts as no dialog yet.
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        // A dialog just answered can still be closing: wait for the next one.
        if (dialog == nullptr || dialog == state->answered.getComponent())
        {
            // A busy machine can take a while to show the dialog.
            if (++state->waits < 2000)
                schedule (state);
            return;
        }
        state->waits = 0;
        // The window describes itself to screen readers as "<title>. <message>".
        state->seen.push_back (
            {dialog->getName(),
             dialog->getDescription().fromFirstOccurrenceOf (dialog->getName() + ". ", false, false)});
        // Copied, because the erase destroys the stored function before it is called.
        const auto respond = state->pending.front();
        state->pending.erase (state->pending.begin());
        const auto result = respond (*dialog);
        // Set before the next poll can run: a poll that still finds this dialog then waits instead
        // of giving it the following answer.
        state->answered = dialog;
        schedule (state);
        dialog->exitModalState (result);
    }

    std::shared_ptr<State> state;
};

// Types the name exactly as given, spaces included, and closes with 1, the result that goes ahead
// with saving. The name is captured by value because the answer runs later, from a timer.
DialogScript::Answer type_and_save (juce::String name)
{
    return [name] (juce::AlertWindow& dialog)
    {
        dialog.getTextEditor (Gui::PresetWindow::name_field)->setText (name);
        return 1;
    };
}

DialogScript::Answer press (int result)
{
    return [result] (juce::AlertWindow&) { return result; };
}

// Lets timers and asynchronous callbacks run on the test's own thread for 80 ms; what a click has
// queued is not dispatched while the test body merely runs on.
void deliver_queued_messages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (80); }

class PresetFlows : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        Utilities::PresetManager::setPresetDirectory (folder);
        // The user's own presets alone, unless a test ships factory presets of its own.
        Utilities::PresetManager::setFactoryDirectory (factory);
        processor.prepareToPlay (48000.0, 256);
    }

    void TearDown() override
    {
        // The window goes first, while its processor and the folders still exist.
        editor.reset();
        // The directories are static settings that outlast the fixture, so the next test must not
        // inherit folders deleted here.
        Utilities::PresetManager::setPresetDirectory ({});
        Utilities::PresetManager::setFactoryDirectory ({});
        folder.deleteRecursively();
        factory.deleteRecursively();
    }

    // The reference is valid until `editor` is reset or open() is called again. Waiting for the
    // response means tests start from a settled microphone.
    AudioPluginAudioProcessorEditor& open()
    {
        editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
        deliver_queued_messages();
        processor.wait_for_response();
        return *editor;
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name + ".preset"); }

    // createTempFile only picks an unused name; SetUp has to create the folder.
    juce::File folder = juce::File::createTempFile ("loftmere-preset-flows");
    // Not created by this fixture, which is why its tests see no factory presets.
    juce::File factory = juce::File::createTempFile ("loftmere-factory-flows");
    // Declared before `editor` and so destroyed after it, as an editor refers to its processor.
    AudioPluginAudioProcessor processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
};
} // namespace

TEST_F (PresetFlows, SavingATypedNameWritesLoadsAndShowsIt)
{
    auto& window = open();
    processor.select_microphone (14);
    // Takes a normalised value from 0 to 1, unlike the value="60" in a preset, which is in the
    // parameter's own range.
    processor.parameters.getParameter ("Mix")->setValueNotifyingHost (0.7f);

    DialogScript script ({type_and_save (" Big Hall ")});
    window.on_save_clicked();
    deliver_queued_messages();
    processor.wait_for_response();

    ASSERT_EQ (script.seen().size(), 1u);
    EXPECT_EQ (script.seen()[0].title, "Save Preset");
    // The spaces around the name are kept, so the file is " Big Hall .preset"; the box and the
    // manager must show the same untrimmed name.
    EXPECT_TRUE (file (" Big Hall ").existsAsFile());
    EXPECT_EQ (window.preset_box.getText(), " Big Hall ");
    EXPECT_EQ (processor.preset_manager.getCurrentPresetName(), " Big Hall ");
    EXPECT_EQ (processor.loaded_microphone(), 14);
    // Microphone 14 is index 5 of plan2, whereas microphone 4 is index 4 of plan1.
    EXPECT_TRUE (window.room.plan2.mics[5].getToggleState());
}

TEST_F (PresetFlows, AnEmptyNameInAnEmptyFolderSavesUnnamedPreset)
{
    auto& window = open();
    DialogScript script ({type_and_save ("   ")});
    window.on_save_clicked();
    deliver_queued_messages();
    EXPECT_TRUE (file ("Unnamed preset").existsAsFile());
}

TEST_F (PresetFlows, TheDefaultPresetIsNeverOverwritten)
{
    file ("Default").replaceWithText ("<op/>");
    auto& window = open();
    // The empty name belongs here too: with Default.preset in the folder it ends at the same
    // refusal, while in an empty folder a blank name saves as "Unnamed preset".
    for (const auto* name : {"default", "Default", "DEFAULT", ""})
    {
        // The second answer closes the notice. A new script for each name starts with an empty
        // seen() list.
        DialogScript script ({type_and_save (name), press (1)});
        window.on_save_clicked();
        deliver_queued_messages();
        ASSERT_EQ (script.seen().size(), 2u) << name;
        EXPECT_EQ (script.seen()[1].title, "Cannot overwrite Default Preset") << name;
        EXPECT_EQ (script.seen()[1].message, "Default Preset cannot be overwritten") << name;
    }
    EXPECT_EQ (file ("Default").loadFileAsString(), "<op/>");
    // Still one file, so no "default.preset" or "DEFAULT.preset" was written beside it where file
    // names are case-sensitive.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PresetFlows, NamesOutsideTheFolderAreRefusedWithANotice)
{
    auto& window = open();
    for (const auto* name : {"../escape", "a/b", ".."})
    {
        DialogScript script ({type_and_save (name), press (1)});
        window.on_save_clicked();
        deliver_queued_messages();
        ASSERT_EQ (script.seen().size(), 2u) << name;
        EXPECT_EQ (script.seen()[1].title, "Cannot save preset") << name;
        EXPECT_TRUE (script.seen()[1].message.contains ("not allowed")) << name;
    }
    // Directories count as well, since "a/b" could leave a folder "a" behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("escape.preset").exists());
}

TEST_F (PresetFlows, DeleteAsksFirstAndCancelKeepsThePreset)
{
    file ("Room Tone").replaceWithText (R"(<op selected_microphone="3"/>)");
    // Set before open(), so that the new window finds a current preset to show.
    processor.preset_manager.setCurrentPresetName ("Room Tone");
    auto& window = open();
    EXPECT_EQ (window.preset_box.getText(), "Room Tone");

    DialogScript cancel ({press (0)});
    window.on_delete_clicked();
    // Checked without running the message loop first: the test relies on on_delete_clicked()
    // returning only after its dialog was answered.
    ASSERT_EQ (cancel.seen().size(), 1u);
    EXPECT_EQ (cancel.seen()[0].title, "Delete Preset");
    EXPECT_EQ (cancel.seen()[0].message, "Are you sure you want to delete the preset: \nRoom Tone");
    EXPECT_TRUE (file ("Room Tone").existsAsFile());

    // `cancel` is still in scope but has used its only answer and scheduled no further poll, so
    // the two scripts do not compete for this dialog.
    DialogScript confirm ({press (1)});
    window.on_delete_clicked();
    deliver_queued_messages();
    EXPECT_FALSE (file ("Room Tone").exists());
    EXPECT_TRUE (processor.preset_manager.getCurrentPresetName().isEmpty());
    EXPECT_EQ (window.preset_box.getSelectedItemIndex(), -1);
}

TEST_F (PresetFlows, DeleteWithoutAPresetDoesNothingAndTheDefaultOnlyWarns)
{
    file ("DEFAULT").replaceWithText ("<op/>");
    auto& window = open();

    DialogScript none ({});
    window.on_delete_clicked();
    EXPECT_TRUE (none.seen().empty());

    processor.preset_manager.setCurrentPresetName ("DEFAULT");
    DialogScript warning ({press (1)});
    window.on_delete_clicked();
    ASSERT_EQ (warning.seen().size(), 1u);
    EXPECT_EQ (warning.seen()[0].title, "Cannot delete Default Preset");
    EXPECT_TRUE (file ("DEFAULT").existsAsFile());
}

TEST_F (PresetFlows, ChoosingAPresetAppliesItsMicrophone)
{
    file ("Ledges").replaceWithText (R"(<op selected_microphone="14"><PARAM id="Mix" value="60"/></op>)");
    auto& window = open();
    // Emptied silently, so that selecting index 0 below is a real change and the only one to
    // notify.
    window.preset_box.clear (juce::dontSendNotification);
    // Item ids start at 1 because a ComboBox reserves 0 for no selection.
    window.preset_box.addItemList (Utilities::PresetManager::getAllPresetNames(), 1);
    window.preset_box.setSelectedItemIndex (0, juce::sendNotificationSync);
    deliver_queued_messages();
    processor.wait_for_response();

    EXPECT_EQ (processor.selected_mic.load(), 14);
    EXPECT_EQ (processor.loaded_microphone(), 14);
    EXPECT_TRUE (window.room.plan2.isVisible());
    EXPECT_TRUE (window.room.plan2.mics[5].getToggleState());
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("Mix")->load(), 60.0f, 1e-4f);
}

namespace
{
// What the preset box's menu shows, in order: headings as "# <text>", items as their text.
juce::StringArray menu_lines (juce::ComboBox& box)
{
    juce::StringArray lines;
    // The iterator stands before the first item until next() is called, and it does not enter
    // submenus.
    for (juce::PopupMenu::MenuItemIterator item (*box.getRootMenu()); item.next();)
        lines.add ((item.getItem().isSectionHeader ? "# " : "") + item.getItem().text);
    return lines;
}

constexpr const char* factory_drum_room = R"(<op selected_microphone="4"><PARAM id="Mix" value="30"/></op>)";
// Differs from the factory preset in name only by case, but in microphone (12 against 4), so a
// test can tell which of the two was loaded.
constexpr const char* user_drum_room = R"(<op selected_microphone="12"/>)";

class FactoryPresetFlows : public PresetFlows
{
protected:
    void SetUp() override
    {
        // Must come first: it creates the user folder that file() writes to and points the manager
        // at both folders.
        PresetFlows::SetUp();
        factory.createDirectory();
        factory.getChildFile ("DEFAULT.preset").replaceWithText (R"(<op selected_microphone="5"/>)");
        factory.getChildFile ("Drum Room.preset").replaceWithText (factory_drum_room);
        file ("Alpha").replaceWithText (R"(<op selected_microphone="3"/>)");
        file ("drum room").replaceWithText (user_drum_room);
    }
};
} // namespace

TEST_F (FactoryPresetFlows, AreListedFirstUnderTheirOwnHeadingDefaultFirst)
{
    auto& window = open();
    EXPECT_EQ (menu_lines (window.preset_box),
               juce::StringArray ({"# Factory", "DEFAULT", "Drum Room", "# Your presets", "Alpha"}));

    // Without presets of the user's own there is no heading for them.
    file ("Alpha").deleteFile();
    // Has to go too, although the menu above did not list it: the factory preset of the same name
    // hides it.
    file ("drum room").deleteFile();
    // Closes the old window first; open() alone would build the new one before releasing it.
    // `window` dangles from here on.
    editor.reset();
    EXPECT_EQ (menu_lines (open().preset_box), juce::StringArray ({"# Factory", "DEFAULT", "Drum Room"}));
}

TEST_F (FactoryPresetFlows, ChoosingOneLoadsItsSettingsRoomAndMicrophone)
{
    auto& window = open();
    // Headings have no index: DEFAULT is 0, Drum Room 1 and Alpha 2.
    window.preset_box.setSelectedItemIndex (1, juce::sendNotificationSync);
    deliver_queued_messages();
    processor.wait_for_response();

    EXPECT_EQ (window.preset_box.getText(), "Drum Room");
    EXPECT_EQ (processor.preset_manager.getCurrentPresetName(), "Drum Room");
    EXPECT_EQ (processor.loaded_microphone(), 4);
    EXPECT_TRUE (window.room.plan1.mics[4].getToggleState());
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("Mix")->load(), 30.0f, 1e-4f);
}

TEST_F (FactoryPresetFlows, SavingUnderAFactoryNameIsRefusedAndOnlyOwnPresetsAreOfferedToOverwrite)
{
    auto& window = open();
    // Filled by reference from the answer, so it is declared before the script and outlives it.
    juce::StringArray offered;
    DialogScript script ({[&offered] (juce::AlertWindow& dialog)
                          {
                              auto* choice = dialog.getComboBoxComponent (Gui::PresetWindow::choice_box);
                              for (int i = 0; i < choice->getNumItems(); ++i)
                                  offered.add (choice->getItemText (i));
                              // Matches the factory name only when case is ignored; the notice
                              // quotes it as typed.
                              dialog.getTextEditor (Gui::PresetWindow::name_field)->setText ("DRUM ROOM");
                              return 1;
                          },
                          press (1)});
    window.on_save_clicked();
    deliver_queued_messages();

    EXPECT_EQ (offered, juce::StringArray ({"Alpha"}));
    ASSERT_EQ (script.seen().size(), 2u);
    EXPECT_EQ (script.seen()[1].title, "Cannot overwrite Factory Preset");
    EXPECT_EQ (script.seen()[1].message,
               "\"DRUM ROOM\" is a factory preset and cannot be overwritten. Please save under another name.");
    EXPECT_EQ (factory.getChildFile ("Drum Room.preset").loadFileAsString(), factory_drum_room);
    EXPECT_EQ (file ("drum room").loadFileAsString(), user_drum_room);
    // Alpha and "drum room" only: the refused name left no third file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (FactoryPresetFlows, DeletingOneOnlyWarns)
{
    processor.preset_manager.setCurrentPresetName ("Drum Room");
    auto& window = open();
    EXPECT_EQ (window.preset_box.getText(), "Drum Room");

    DialogScript warning ({press (1)});
    window.on_delete_clicked();
    ASSERT_EQ (warning.seen().size(), 1u);
    EXPECT_EQ (warning.seen()[0].title, "Cannot delete Factory Preset");
    EXPECT_EQ (warning.seen()[0].message, "Factory presets cannot be deleted");
    EXPECT_TRUE (factory.getChildFile ("Drum Room.preset").existsAsFile());
    // The user's preset of nearly the same name must not be deleted in its place.
    EXPECT_TRUE (file ("drum room").existsAsFile());
    EXPECT_EQ (processor.preset_manager.getCurrentPresetName(), "Drum Room");
}

TEST_F (FactoryPresetFlows, ASessionOnAFactoryPresetShowsIt)
{
    juce::MemoryBlock session;
    {
        AudioPluginAudioProcessor earlier;
        // The lower-case name still finds the factory preset, as the box text and microphone 4
        // show below; the user's own would bring 12.
        ASSERT_TRUE (earlier.load_preset ("drum room"));
        earlier.getStateInformation (session);
    }
    // Restored before the window opens, so the window has to take the preset from the processor's
    // state.
    processor.setStateInformation (session.getData(), (int)session.getSize());
    auto& window = open();
    EXPECT_EQ (window.preset_box.getText(), "Drum Room");
    EXPECT_EQ (window.preset_box.getSelectedItemIndex(), 1);
    EXPECT_TRUE (window.room.plan1.mics[4].getToggleState());
}
