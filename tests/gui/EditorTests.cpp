// The window on a real processor, driven through the real message loop.

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Adds up the numbers of the plans that are visible, so one visible plan gives its own number and
// none gives 0. Plan 2 left visible behind plan 3 would give 5, which no test expects.
int shown_room (AudioPluginAudioProcessorEditor& editor)
{
    const auto& room = editor.room;
    const int visible =
        (room.plan1.isVisible() ? 1 : 0) + (room.plan2.isVisible() ? 2 : 0) + (room.plan3.isVisible() ? 3 : 0);
    return visible;
}
} // namespace

TEST (Editor, HasItsSizeAndLayout)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    // At the default size the 1100 x 449 layout fills an 880 x 359 window.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 880, 359));
    // The body keeps the layout's own units and is scaled as a whole: 1100 * 0.8 = 880, and 449 *
    // 0.8 = 359.2 becomes 359. The bounds checked below are in layout units, each relative to the
    // control's parent.
    EXPECT_EQ (editor.body.getBounds(), juce::Rectangle<int> (0, 0, 1100, 449));

    // The knobs stand 96.5 units apart, so the whole-number steps alternate between 97 and 96.
    const int knob_x[]{165, 262, 358, 455, 551, 648, 744, 841};
    for (size_t i = 0; i < editor.sliders.size(); ++i)
        EXPECT_EQ (editor.sliders[i]->getBounds(), juce::Rectangle<int> (knob_x[i], 300, 83, 77)) << i;

    EXPECT_EQ (editor.input_spectrum.getBounds(), juce::Rectangle<int> (78, 104, 296, 148));
    // The two spectra share one rectangle, which is why their stacking order is checked further
    // down.
    EXPECT_EQ (editor.output_spectrum.getBounds(), juce::Rectangle<int> (78, 104, 296, 148));
    EXPECT_EQ (editor.preset_box.getBounds(), juce::Rectangle<int> (480, 34, 139, 18));
    EXPECT_EQ (editor.save_button.getBounds(), juce::Rectangle<int> (430, 33, 50, 20));
    EXPECT_EQ (editor.delete_button.getBounds(), juce::Rectangle<int> (380, 33, 50, 20));
    EXPECT_EQ (editor.room.getBounds(), juce::Rectangle<int> (394, 104, 640, 175));
    EXPECT_EQ (editor.room.room2_button.getBounds(), juce::Rectangle<int> (137, 163, 37, 12));
    EXPECT_EQ (editor.room.plan2.getBounds(), juce::Rectangle<int> (11, 0, 292, 147));
    EXPECT_EQ (editor.room.plan2.mics[5].getBounds(), juce::Rectangle<int> (192, 81, 16, 20));

    // Output spectrum over the input spectrum, the room above all.
    const auto& body = editor.body;
    // A component that is not a child has index -1, which would pass the "less than" check below,
    // so being a child at all is checked first.
    EXPECT_GE (body.getIndexOfChildComponent (&editor.input_spectrum), 0);
    EXPECT_LT (body.getIndexOfChildComponent (&editor.input_spectrum),
               body.getIndexOfChildComponent (&editor.output_spectrum));
    // JUCE paints children in index order, so the last child lies on top.
    EXPECT_EQ (body.getIndexOfChildComponent (&editor.room), body.getNumChildComponents() - 1);
}

TEST (Editor, SnapshotShowsTheBackgroundAndTheControls)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    // At 125 % one window pixel is one pixel of the layout.
    editor.show_window_scale (125);
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (snapshot.getWidth(), 1100);

    const auto file = juce::File (LOFTMERE_SNAPSHOT_DIR).getChildFile ("editor.png");
    // A FileOutputStream appends to a file that exists, so an image left by an earlier run has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, stream));

    // Not blank, and the background artwork shows where no control covers it.
    std::set<juce::uint32> colours;
    // Every seventh pixel each way is sample enough to count colours.
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 10u);
    // The points lie near the edges. Comparing the same coordinates in both images only works
    // because the window is at one pixel per layout unit.
    for (const auto point : {juce::Point<int>{5, 5}, juce::Point<int>{1090, 440}, juce::Point<int>{50, 420}})
        EXPECT_EQ (snapshot.getPixelAt (point.x, point.y).getARGB(),
                   editor.background.getPixelAt (point.x, point.y).getARGB())
            << point.toString();
}

TEST (Editor, OpeningShowsAndPlaysTheStoredMicrophone)
{
    struct Case
    {
        int stored;
        int room;
        // The button's corner within its plan.
        int button_x;
        int button_y;
    };
    // Plan 1 starts at index 0, plan 2 at 9 and plan 3 at 18, so 5, 20 and 12 take one microphone
    // from each.
    for (const auto& c : {Case{5, 1, 137, 69}, Case{20, 3, 114, 87}, Case{12, 2, 115, 74}})
    {
        OpenWindow window (c.stored);
        auto& editor = *window.editor;
        EXPECT_EQ (lit_microphones (editor), std::vector<int>{c.stored});
        EXPECT_EQ (shown_room (editor), c.room);
        EXPECT_EQ (window.processor.selected_mic.load(), c.stored);
        EXPECT_EQ (window.processor.loaded_microphone(), c.stored);
        // The casts to Component give the branches of the conditional a common type.
        auto* plan = c.room == 1   ? (juce::Component*)&editor.room.plan1
                     : c.room == 2 ? (juce::Component*)&editor.room.plan2
                                   : &editor.room.plan3;
        // Half of a 16 x 20 button is added to reach its centre. Looking the button up by position
        // also shows that nothing else covers it there.
        auto* lit = plan->getComponentAt (c.button_x + 8, c.button_y + 10);
        ASSERT_NE (dynamic_cast<StateButton*> (lit), nullptr);
        EXPECT_TRUE (dynamic_cast<StateButton*> (lit)->getToggleState());
    }
}

TEST (Editor, MicrophoneClicksLoadOnlyNewResponses)
{
    OpenWindow window (5);
    auto& editor = *window.editor;
    auto& processor = window.processor;

    // Another room shows its plan but keeps the response.
    auto loads = processor.response_loads();
    click (editor.room.room2_button);
    EXPECT_EQ (shown_room (editor), 2);
    EXPECT_EQ (processor.loaded_microphone(), 5);
    EXPECT_EQ (processor.response_loads(), loads);

    // Its microphone at (192, 81) is index 14: loaded, and plan 1's microphone goes off.
    click (editor.room.plan2.mics[5]);
    // The load has to finish before the loaded index and the count are read.
    processor.wait_for_response();
    EXPECT_EQ (processor.selected_mic.load(), 14);
    EXPECT_EQ (processor.loaded_microphone(), 14);
    EXPECT_EQ (lit_microphones (editor), std::vector<int>{14});
    EXPECT_EQ (processor.response_loads(), loads + 1);

    // The lit microphone again: nothing is loaded.
    click (editor.room.plan2.mics[5]);
    // Waits although no load is expected: one started by mistake would then be in the count.
    processor.wait_for_response();
    EXPECT_EQ (processor.response_loads(), loads + 1);

    // Another microphone of the same plan: only that one loads.
    click (editor.room.plan2.mics[0]);
    processor.wait_for_response();
    // The first microphone of plan 2 is index 9, just as its mics[5] above is 9 + 5 = 14.
    EXPECT_EQ (processor.loaded_microphone(), 9);
    EXPECT_EQ (processor.response_loads(), loads + 2);
    EXPECT_EQ (lit_microphones (editor), std::vector<int>{9});
}

TEST (Editor, ClosingBeforeTheQueuedClicksKeepsTheIndex)
{
    // The first index, one from the middle and the last.
    for (const auto stored : {0, 12, 22})
    {
        AudioPluginAudioProcessor processor;
        processor.selected_mic = stored;
        {
            // The editor is gone at the end of this scope, before the message queue runs. Messages
            // it posted while being built are delivered afterwards and must not touch it or change
            // the processor's index.
            AudioPluginAudioProcessorEditor editor (processor);
        }
        deliver_queued_messages();
        EXPECT_EQ (processor.selected_mic.load(), stored);
    }
}

TEST (Editor, AnIndexThatNamesNoMicrophoneOpensTheDefaultOne)
{
    // One below the range 0 to 22, one just above it, and one far outside.
    for (const auto stored : {-1, 23, 1000})
    {
        OpenWindow window (stored);
        EXPECT_EQ (window.processor.selected_mic.load(), 5);
        EXPECT_EQ (lit_microphones (*window.editor), std::vector<int>{5});
        EXPECT_EQ (window.processor.loaded_microphone(), 5);
    }
}

TEST (Editor, OpensWithASessionWhoseValuesAreNotNumbers)
{
    AudioPluginAudioProcessor processor;
    juce::MemoryBlock block;
    // copyXmlToBinary wraps the XML in the form a host stores, so the values reach the processor
    // by the same way as a real session.
    juce::AudioProcessor::copyXmlToBinary (
        *juce::parseXML (
            R"(<op><PARAM id="Input" value="nan"/><PARAM id="Mix" value="nan"/><PARAM id="Size" value="inf"/>)"
            R"(<PARAM id="Pre Delay" value="-inf"/><PARAM id="Low Cut" value="nan"/>)"
            R"(<PARAM id="High Cut" value="nan"/><PARAM id="Drive" value="nan"/>)"
            R"(<PARAM id="Output" value="nan"/></op>)"),
        block);
    // The state is restored before playback is prepared and before a window exists, so the
    // editor's first reading of the parameters already meets it.
    processor.setStateInformation (block.getData(), (int)block.getSize());
    processor.prepareToPlay (48000.0, 256);

    auto editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
    deliver_queued_messages();
    // In the order of the sliders. The comparison is exact, and a value that is not a number
    // equals nothing, so one that got through fails here.
    const double defaults[] = {0.0, 25.0, 50.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    for (std::size_t k = 0; k < editor->sliders.size(); ++k)
        EXPECT_EQ (editor->sliders[k]->getValue(), defaults[k]) << k;
    // The editor refers to the processor and so has to go before it.
    editor.reset();
}
