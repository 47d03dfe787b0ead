// The YOUR ROOM tab: loading the user's own response through the chooser's path and by a drop,
// its panel and picture, refused files, and the way back to the built-in rooms.

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A short response file: noise decaying by 60 dB over `decay` seconds, each channel its own.
juce::File write_response (const juce::File& file, int channels, double rate, double seconds, double decay = 0.3)
{
    const auto frames = (int)std::lround (seconds * rate);
    juce::AudioBuffer<float> audio (channels, frames);
    // The seed comes from the file's shape, so each run writes the same noise: 2 channels of
    // 19,200 frames use seed 21,200.
    juce::Random random (channels * 1000 + frames);
    // The channels draw from one generator in turn, which makes each different. The envelope is 10
    // to the power of -3 * i / (decay * rate), so after `decay` seconds it has fallen to a
    // thousandth, which is 60 dB.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (
                c, i, (float)((2.0 * random.nextDouble() - 1.0) * std::pow (10.0, -3.0 * i / (decay * rate))));

    // An output stream on an existing file appends to it, so an old file is removed first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int)channels, 32, {}, 0));
    EXPECT_NE (writer, nullptr) << channels << " channels";
    // The stream still belongs to its unique_ptr here, so leaving early frees it.
    if (writer == nullptr)
        return file;
    // The writer that was just made owns the stream now. Letting go of it prevents a second
    // delete. When the function ends the writer is destroyed, which completes the file before a
    // caller reads it.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

struct Folder
{
    // createTempFile only picks a name that is not taken, so the folder itself has to be made. The
    // member has its value before this body runs.
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder = juce::File::createTempFile ("loftmere-own-room");
};

// Lets a requested load finish and its answer reach the window.
void wait_for_load (OpenWindow& window)
{
    // The order matters: the answer for the window is waiting as a message only once the load is
    // over. A failed ASSERT leaves this helper alone, and the test calling it goes on.
    ASSERT_TRUE (window.processor.wait_for_response());
    deliver_queued_messages();
}

juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// The window as it looks once painted: a button clicked from code stays down until it has been
// painted once and JUCE's next timer tick lets it up.
juce::Image settled_snapshot (juce::Component& window)
{
    snapshot (window);
    // Runs the real message loop for 150 ms, since the button's release depends on a timer that
    // needs it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    return snapshot (window);
}

void save_png (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (LOFTMERE_SNAPSHOT_DIR).getChildFile (name);
    // Without this the new image would be appended to the old file.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

int differing_pixels (const juce::Image& a, const juce::Image& b)
{
    // Walks over the size of the first image, so both should be equally large for the count to
    // mean anything.
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// Checks that processor and window tell the same story: the own response is loaded, its tab is
// shown with the lamp on, and no microphone is lit. The window learns of a load through a message,
// so messages have to be delivered before this is called.
void expect_own_response_plays (OpenWindow& window, const juce::String& name)
{
    auto& editor = *window.editor;
    EXPECT_TRUE (window.processor.plays_own_response());
    // A special value takes the place of the microphone index while the own response is loaded.
    EXPECT_EQ (window.processor.loaded_microphone(), ResponseLoader::own_response);
    EXPECT_EQ (editor.room.shown_room(), Room::own_room);
    EXPECT_TRUE (editor.room.own_tab.getToggleState());
    EXPECT_TRUE (editor.room.own_panel.isVisible());
    EXPECT_TRUE (editor.room.response_picture.isVisible());
    EXPECT_EQ (lit_microphones (editor), std::vector<int>{});
    EXPECT_TRUE (editor.room.own_tab.lamp_is_on());
    EXPECT_TRUE (editor.room.own_panel.play_button.getToggleState());
    EXPECT_EQ (editor.room.own_panel.name_line(), name);
}

// The opposite of the check above. It says nothing about which tab is shown, because a room can
// play while the own response's tab is in front, as after a refused file.
void expect_room_plays (OpenWindow& window, int microphone)
{
    auto& editor = *window.editor;
    EXPECT_FALSE (window.processor.plays_own_response());
    EXPECT_EQ (window.processor.loaded_microphone(), microphone);
    EXPECT_EQ (lit_microphones (editor), std::vector<int>{microphone});
    EXPECT_FALSE (editor.room.own_tab.lamp_is_on());
    EXPECT_FALSE (editor.room.own_panel.play_button.getToggleState());
}
} // namespace

TEST (OwnRoom, AChosenFileShowsWhatItIsAndPlays)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate;
        double seconds;
        std::vector<const char*> details;
        std::vector<const char*> lanes;
        const char* cut; // empty: plays whole
    };
    // At the host's 48 kHz and the default Size (110 %), 12 s are 633,600 taps: cut at
    // 524,224, which is 10.92 s.
    const Case cases[]{
        {"mono.wav", 1, 44100.0, 0.5, {"mono", "44.1 kHz", "0.50 s"}, {"MONO"}, ""},
        {"stereo.wav", 2, 48000.0, 1.2, {"stereo", "48 kHz", "1.20 s"}, {"L", "R"}, ""},
        {"true stereo.wav", 4, 96000.0, 0.25, {"true stereo", "96 kHz", "0.25 s"}, {"L→L", "L→R", "R→L", "R→R"}, ""},
        {"long.wav", 1, 8000.0, 12.0, {"mono", "8 kHz", "12.0 s"}, {"MONO"}, "Cut at 10.92 s at this rate"},
    };
    const Folder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenWindow window (5);
        const auto file =
            write_response (folder.file (c.name), c.channels, c.rate, c.seconds, juce::jmin (c.seconds, 2.0));
        // Opening the window has already loaded a response, so loads are counted from here.
        const auto loads = window.processor.response_loads();

        window.editor->open_response_file (file);
        // The tab changes at once, before the load has been waited for.
        EXPECT_EQ (window.editor->room.shown_room(), Room::own_room);
        wait_for_load (window);

        expect_own_response_plays (window, c.name);
        // Exactly one load, so showing the tab and reporting the result must not start another.
        EXPECT_EQ (window.processor.response_loads(), loads + 1);
        const auto& panel = window.editor->room.own_panel;
        for (const auto* detail : c.details)
            EXPECT_TRUE (panel.details_line().contains (detail)) << panel.details_line() << " lacks " << detail;
        // An empty `cut` demands an empty line. A plain startsWith would accept any line there,
        // since every text starts with an empty one.
        EXPECT_TRUE (juce::String (c.cut).isEmpty() ? panel.cut_line().isEmpty() : panel.cut_line().startsWith (c.cut))
            << panel.cut_line();
        EXPECT_TRUE (panel.message_line().isEmpty()) << panel.message_line();

        const auto& sketch = window.editor->room.response_picture.current_sketch();
        std::vector<juce::String> lanes;
        for (const auto& lane : sketch.lanes)
            lanes.push_back (lane.label);
        std::vector<juce::String> expected_lanes;
        // The arrows in the labels are not ASCII, so the bytes have to be read as UTF-8 to compare
        // equal.
        for (const auto* lane : c.lanes)
            expected_lanes.push_back (juce::String::fromUTF8 (lane));
        EXPECT_EQ (lanes, expected_lanes);
        // Mono has one decay curve and the rest have two, also the file with four channels and
        // four lanes.
        EXPECT_EQ (sketch.decays.size(), c.channels == 1 ? 1u : 2u);
    }
}

TEST (OwnRoom, TheChooserCancelledChangesNothing)
{
    OpenWindow window (12);
    const auto loads = window.processor.response_loads();
    // An empty File is what the chooser returns when it is cancelled.
    window.editor->open_response_file (juce::File());
    deliver_queued_messages();
    // Waits so that a load started by mistake would show up in the count.
    window.processor.wait_for_response();
    EXPECT_EQ (window.processor.response_loads(), loads);
    EXPECT_EQ (window.editor->room.shown_room(), 2);
    expect_room_plays (window, 12);
}

TEST (OwnRoom, TakesOneDroppedResponseFileAnywhere)
{
    const Folder folder;
    const auto wav = write_response (folder.file ("hall.wav"), 2, 48000.0, 0.4);
    // These files hold plain text, yet most of them are wanted below: while a drag is over the
    // window the decision rests on the name and on the file being there, not on its contents.
    for (const auto* name : {"LOUD.WAV", "a.aif", "b.aiff", "c.aifc", "d.flac", "e.ogg", "notes.txt", "song.mp3"})
        folder.file (name).replaceWithText ("not audio");
    // A folder with a matching ending must still be turned down.
    folder.file ("folder.wav").createDirectory();

    OpenWindow window (12);
    auto& editor = *window.editor;
    struct Case
    {
        juce::StringArray files;
        bool wanted;
    };
    const auto path = [&] (const char* name) { return folder.file (name).getFullPathName(); };
    // The ending counts in capitals too. A missing file, a folder, two files at once and an empty
    // list are all turned down.
    const Case cases[]{
        {{path ("hall.wav")}, true},
        {{path ("LOUD.WAV")}, true},
        {{path ("a.aif")}, true},
        {{path ("b.aiff")}, true},
        {{path ("c.aifc")}, true},
        {{path ("d.flac")}, true},
        {{path ("e.ogg")}, true},
        {{path ("notes.txt")}, false},
        {{path ("song.mp3")}, false},
        {{path ("missing.wav")}, false},
        {{path ("folder.wav")}, false},
        {{path ("hall.wav"), path ("d.flac")}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (editor.isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (", ");

    // Dropped while room 2 shows: its tab shows at once, and the file plays once read.
    ASSERT_EQ (editor.room.shown_room(), 2);
    // Calls the drop handler directly with a point in the window.
    editor.filesDropped ({wav.getFullPathName()}, 700, 200);
    EXPECT_EQ (editor.room.shown_room(), Room::own_room);
    // Checked before waiting, because the loading message is replaced once the answer arrives.
    EXPECT_TRUE (editor.room.own_panel.message_line().contains ("hall.wav")) << "no word that it loads";
    wait_for_load (window);
    expect_own_response_plays (window, "hall.wav");
}

TEST (OwnRoom, ThePictureShowsTheResponse)
{
    const Folder folder;
    OpenWindow window (5);
    auto& picture = window.editor->room.response_picture;

    // Shows the tab with no response loaded, which gives the empty picture the later ones are
    // compared with.
    window.editor->room.show_room (Room::own_room);
    const auto empty = snapshot (picture);
    save_png (settled_snapshot (*window.editor), "own-room-none.png");

    struct Loaded
    {
        const char* name;
        int channels;
        double decay;
    };
    std::vector<juce::Image> pictures;
    // Both files last 1.6 s at 48 kHz, so the pictures can differ only through channels, decay and
    // the noise itself.
    for (const auto& loaded : {Loaded{"short stereo.wav", 2, 0.2}, Loaded{"long mono.wav", 1, 1.5}})
    {
        window.editor->open_response_file (
            write_response (folder.file (loaded.name), loaded.channels, 48000.0, 1.6, loaded.decay));
        wait_for_load (window);
        // Compares addresses: the picture has to show the very response the processor holds. It is
        // an ASSERT since the images drawn afterwards would mean nothing otherwise.
        ASSERT_EQ (picture.shown(), window.processor.own_response().get());
        const auto image = snapshot (picture);
        save_png (image, juce::String ("own-room-") + loaded.name + ".png");

        // Drawn: many colours, and the reds of the decay curves.
        std::set<juce::uint32> colours;
        int red = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                colours.insert (pixel.getARGB());
                // Counts a pixel as red when red is above 150 and more than 60 above green, which
                // leaves out greys and whites.
                red += pixel.getRed() > 150 && pixel.getRed() > pixel.getGreen() + 60 ? 1 : 0;
            }
        EXPECT_GT (colours.size(), 20u) << loaded.name;
        EXPECT_GT (red, 100) << loaded.name;
        // At least a twentieth of the pixels, 5 %, has to differ from the empty picture.
        EXPECT_GT (differing_pixels (image, empty), image.getWidth() * image.getHeight() / 20) << loaded.name;
        pictures.push_back (image);
    }
    // Another response, another picture: lanes and decay both change.
    EXPECT_GT (differing_pixels (pictures[0], pictures[1]), pictures[0].getWidth() * pictures[0].getHeight() / 20);

    save_png (settled_snapshot (*window.editor), "editor-your-room.png");
}

TEST (OwnRoom, ARefusedFileSaysWhyAndChangesNothing)
{
    const Folder folder;
    // The ending is that of an audio file, so only reading the contents can reveal that it is
    // none.
    const auto text = folder.file ("notes.wav");
    text.replaceWithText ("These are notes, not a room.\n");
    // A proper audio file in itself. It is refused only for its number of channels.
    const auto three = write_response (folder.file ("three.wav"), 3, 48000.0, 0.3);
    const auto good = write_response (folder.file ("good.wav"), 2, 48000.0, 0.3);

    struct Case
    {
        juce::File file;
        const char* why;
    };
    for (const auto& c : {Case{text, "not an audio file"}, Case{three, "3 channels"}})
    {
        SCOPED_TRACE (c.file.getFileName());
        // Over a room: the room plays on, its microphone lit.
        {
            OpenWindow window (5);
            const auto loads = window.processor.response_loads();
            window.editor->open_response_file (c.file);
            // A refusal also reaches the window as a message, so it needs the same wait as a
            // successful load.
            wait_for_load (window);
            const auto& panel = window.editor->room.own_panel;
            EXPECT_TRUE (panel.message_is_error());
            EXPECT_TRUE (panel.message_line().contains (c.file.getFileName()) && panel.message_line().contains (c.why))
                << panel.message_line();
            // A refused file does not count as a load, so the response that was playing was never
            // replaced.
            EXPECT_EQ (window.processor.response_loads(), loads);
            EXPECT_EQ (window.processor.own_response(), nullptr);
            EXPECT_TRUE (panel.name_line().isEmpty());
            // With no response of the user's own there is nothing for PLAY to switch to.
            EXPECT_FALSE (panel.play_button.isEnabled());
            expect_room_plays (window, 5);
            save_png (settled_snapshot (*window.editor),
                      "own-room-refused-" + c.file.getFileNameWithoutExtension() + ".png");
        }
        // Over the user's own response: it plays on and stays on show.
        {
            OpenWindow window (5);
            window.editor->open_response_file (good);
            wait_for_load (window);
            const auto before = window.processor.own_response();
            window.editor->open_response_file (c.file);
            wait_for_load (window);
            // The same object as before, not a fresh copy of the same file.
            EXPECT_EQ (window.processor.own_response(), before);
            // The panel keeps the name of the file that plays, while its message speaks of the
            // refused one.
            expect_own_response_plays (window, "good.wav");
            EXPECT_TRUE (window.editor->room.own_panel.message_line().contains (c.why));
            EXPECT_EQ (window.editor->room.response_picture.shown(), before.get());
        }
    }
}

TEST (OwnRoom, TheRoomsStillSwitchAndTheFileStaysSelectable)
{
    // Declared before the window, so the folder is deleted only after the window and its processor
    // are gone.
    const Folder folder;
    OpenWindow window (5);
    auto& editor = *window.editor;
    auto& processor = window.processor;
    editor.open_response_file (write_response (folder.file ("mine.wav"), 2, 48000.0, 0.4));
    wait_for_load (window);
    expect_own_response_plays (window, "mine.wav");

    // Room 2's microphone at (192, 81), index 14, plays; the file stays on its tab.
    click (editor.room.room2_button);
    EXPECT_EQ (editor.room.shown_room(), 2);
    EXPECT_TRUE (processor.plays_own_response()) << "showing a room plays it";
    // Showing plan 2 lights nothing, because the response that plays belongs to none of its
    // microphones.
    EXPECT_EQ (lit_microphones (editor), std::vector<int>{});
    EXPECT_TRUE (editor.room.own_tab.lamp_is_on());
    save_png (settled_snapshot (editor), "own-room-plays-room-2-shows.png");
    click (editor.room.plan2.mics[5]);
    processor.wait_for_response();
    expect_room_plays (window, 14);

    // Going back to the tab only shows it. The name is still there although a room plays.
    click (editor.room.own_tab);
    EXPECT_EQ (editor.room.shown_room(), Room::own_room);
    EXPECT_EQ (editor.room.own_panel.name_line(), "mine.wav");
    EXPECT_FALSE (processor.plays_own_response()) << "showing the tab plays it";

    // PLAY plays the file again, and the chosen room's microphone (the same one) back again.
    click (editor.room.own_panel.play_button);
    processor.wait_for_response();
    // The panel and the lamp follow through messages, so these are delivered before the window is
    // checked.
    deliver_queued_messages();
    expect_own_response_plays (window, "mine.wav");

    click (editor.room.room2_button);
    // Index 14 is still the selected microphone from before. Clicking the selected one normally
    // loads nothing, but here it has to load, since the own response is what plays.
    click (editor.room.plan2.mics[5]);
    processor.wait_for_response();
    expect_room_plays (window, 14);

    // Another room's microphone.
    click (editor.room.room3_button);
    // Plan 3 starts at index 18, so its mics[2] is 18 + 2 = 20.
    click (editor.room.plan3.mics[2]);
    processor.wait_for_response();
    expect_room_plays (window, 20);
}

TEST (OwnRoom, AWindowOpensOnTheOwnResponseThatPlays)
{
    const Folder folder;
    const auto file = write_response (folder.file ("session.wav"), 4, 48000.0, 0.3);

    // The same processor with its window closed and opened again.
    OpenWindow window (7);
    window.editor->open_response_file (file);
    wait_for_load (window);
    // Opens a new editor on the processor that is already playing the file, so the window has to
    // take its whole state from there and not from a load message.
    window.open();
    expect_own_response_plays (window, "session.wav");

    // A session saved with it, restored on another processor before its window opens.
    juce::MemoryBlock session;
    window.processor.getStateInformation (session);
    // Starts from another microphone, 3, so that finding 7 later can only come from the session.
    OpenWindow restored (3);
    // The window is closed before the state arrives, as when a host restores a session first and
    // opens the editor afterwards.
    restored.editor.reset();
    restored.processor.setStateInformation (session.getData(), (int)session.getSize());
    restored.open();
    // Delivers what the restore and the opening have queued before the window is checked.
    deliver_queued_messages();
    expect_own_response_plays (restored, "session.wav");
    EXPECT_EQ (restored.processor.selected_mic.load(), 7) << "the session's microphone waits, unlit";

    // Its microphone plays when clicked, though it is the chosen one.
    click (restored.editor->room.plan1.mics[7]);
    // Index 7 is already selected, so a comparison with the selected microphone alone would skip
    // this load and leave the own response playing.
    restored.processor.wait_for_response();
    expect_room_plays (restored, 7);
}
