// The processor object itself: what the host-facing wrappers cannot show.

#include "PluginProcessor.h"

#include "BinaryData.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
// A repeatable signal whose samples differ from their neighbours and between channels, so a shift,
// a gap or a swap shows. Channel 0 climbs from -0.3 to 0.399 and channel 1 twice as steeply to
// 1.098; both start again after 700 samples.
juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float)(c + 1) * 0.001f * (float)(i % 700) - 0.3f);
    return buffer;
}
} // namespace

// The output is plain stereo, so the disabled input is the one reason left for refusing the
// layout.
TEST (Processor, RefusesADisabledInput)
{
    AudioPluginAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

// A new processor starts at 44100 Hz, so 96000 is a visible change. Both records need it, since a
// record left at the old rate would place its frequencies wrongly.
TEST (Processor, PreparingSetsTheRateOfBothAnalysisRecords)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.input_fft.get_sample_rate(), 44100.0f);
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.input_fft.get_sample_rate(), 96000.0f);
    EXPECT_EQ (processor.output_fft.get_sample_rate(), 96000.0f);
}

TEST (Processor, BypassLeavesAudioUntouchedAndFeedsBothRecordsAlike)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = ramp (2, 512);
    // A deep copy taken beforehand, because the processor works in place and the input would
    // otherwise be lost for the comparison.
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));

    // The records are read one sample at a time in the order they were written. They hold the left
    // channel, and in bypass the output record must equal the input record sample for sample.
    for (int i = 0; i < 512; ++i)
    {
        float in = 0.0f, out = 0.0f;
        ASSERT_TRUE (processor.input_fft.pull (in));
        ASSERT_TRUE (processor.output_fft.pull (out));
        ASSERT_EQ (in, original.getSample (0, i));
        ASSERT_EQ (out, in);
    }
}

TEST (Processor, PublishesTheLeftInputAndOutputWhileProcessing)
{
    AudioPluginAudioProcessor processor;
    // The block is larger than a record can hold, so one call is enough to fill both.
    processor.prepareToPlay (48000.0, 10000);
    auto buffer = ramp (2, 10000);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // Nobody reads: each record keeps the first 8191 samples and drops the rest.
    EXPECT_EQ (processor.input_fft.num_queued(), 8191);
    // 10000 - 8191 = 1809 samples are dropped. A full record must let the audio go on and must not
    // overwrite what is already queued.
    EXPECT_EQ (processor.output_fft.num_queued(), 8191);
    float out = 0.0f;
    for (int i = 0; i < 8191; ++i)
    {
        ASSERT_TRUE (processor.output_fft.pull (out));
        // The buffer now holds the processed audio, so equality shows that the output record is
        // filled from the finished left channel and from its beginning.
        ASSERT_EQ (out, buffer.getSample (0, i)) << i;
    }
}

// Four kinds of value differ from a new processor and must reach another one through the block
// alone.
TEST (Processor, StateRoundTripKeepsParametersPresetNameAndMicrophone)
{
    AudioPluginAudioProcessor source;
    // The host side takes positions from 0 to 1 and the raw value has its own range: 0.8 for Mix
    // reads back as 80. Pre Delay has a raw range equal to its position, so 0.5 stays 0.5.
    source.parameters.getParameter ("Mix")->setValueNotifyingHost (0.8f);
    source.parameters.getParameter ("Pre Delay")->setValueNotifyingHost (0.5f);
    source.preset_manager.setCurrentPresetName ("Hall");
    // Sets the stored choice directly, without loading a response; the state needs nothing more
    // than the number.
    source.selected_mic = 12;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    AudioPluginAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_NEAR (restored.parameters.getRawParameterValue ("Mix")->load(), 80.0f, 1e-4f);
    EXPECT_NEAR (restored.parameters.getRawParameterValue ("Pre Delay")->load(), 0.5f, 1e-6f);
    EXPECT_EQ (restored.preset_manager.getCurrentPresetName(), "Hall");
    EXPECT_EQ (restored.selected_mic.load(), 12);
}

namespace
{
// Wraps XML the way JUCE does for a host. Text that does not parse gives an empty block, so broken
// XML has to go through raw_block.
juce::MemoryBlock block_of (const juce::String& xml)
{
    juce::MemoryBlock block;
    if (auto parsed = juce::parseXML (xml))
        juce::AudioProcessor::copyXmlToBinary (*parsed, block);
    return block;
}

// Builds JUCE's binary layout by hand: a magic number, a length, the text and a closing zero.
// Nothing is checked, so a test can make the magic or the length disagree with the text.
juce::MemoryBlock raw_block (juce::uint32 magic, juce::uint32 length, const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int)magic);
    out.writeInt ((int)length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A processor moved away from its defaults: Mix 60, some Drive, the name "Mine" and microphone 7.
// A restore that resets or changes something can then be told from one that does nothing.
struct Prepared
{
    Prepared()
    {
        processor.parameters.getParameter ("Mix")->setValueNotifyingHost (0.6f);
        processor.parameters.getParameter ("Drive")->setValueNotifyingHost (0.3f);
        processor.preset_manager.setCurrentPresetName ("Mine");
        processor.select_microphone (7);
        // Waits until microphone 7 is loaded, so no load is still pending when a test starts to
        // restore or to count loads.
        processor.wait_for_response();
    }

    float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    AudioPluginAudioProcessor processor;
};
} // namespace

TEST (Processor, BadStateBlocksChangeNothing)
{
    // Would set Mix to 10, the name to "x" and the microphone to 3. Each differs from what
    // Prepared sets, so a block that was wrongly accepted would be seen in all three checks.
    const std::string good = R"(<op presetName="x" selected_microphone="3"><PARAM id="Mix" value="10"/></op>)";
    // The blocks fail at different stages: too small for a header, a wrong magic number, a length
    // of 100000 over three characters, text that does not parse, and well-formed XML under another
    // root. "wrong magic" and "another root" otherwise carry the good content, so the one flaw
    // must be what stops them.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> blocks{
        {"empty", {}},
        {"8 bytes", juce::MemoryBlock (8, true)},
        {"text", juce::MemoryBlock ("hello world, not a state", 24)},
        {"wrong magic", raw_block (0x12345678, (juce::uint32)good.size(), good)},
        {"length beyond the block", raw_block (0x21324356, 100000, "<op")},
        {"unparsable XML", raw_block (0x21324356, 9, "<op <<< >")},
        {"another root",
         block_of (R"(<other presetName="x" selected_microphone="3"><PARAM id="Mix" value="10"/></other>)")},
        // Malformed UTF-8 that once made the XML reader run past the end of the text.
        {"malformed UTF-8", raw_block (0x21324356, 29, "<op\xf9\xf9\xf9\xf9\xf9 selected_microphone=\"1\"/>")},
    };
    for (const auto& [what, block] : blocks)
    {
        // A new state for each block, so a change made by one cannot hide in or spill into the
        // next.
        Prepared state;
        state.processor.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_NEAR (state.value ("Mix"), 60.0f, 1e-4f) << what;
        EXPECT_EQ (state.processor.preset_manager.getCurrentPresetName(), "Mine") << what;
        EXPECT_EQ (state.processor.selected_mic.load(), 7) << what;
    }
}

// Missing things are treated in two ways. A parameter that is absent goes to its default, so Drive
// falls to 0 from what Prepared set, while an absent preset name or microphone leaves the present
// one in force.
TEST (Processor, RestoringFillsGapsWithDefaultsAndKeepsWhatIsNotStored)
{
    Prepared state;
    const auto block = block_of (R"(<op><PARAM id="Mix" value="90"/></op>)");
    state.processor.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_NEAR (state.value ("Mix"), 90.0f, 1e-4f);
    EXPECT_NEAR (state.value ("Drive"), 0.0f, 1e-4f);
    EXPECT_EQ (state.processor.preset_manager.getCurrentPresetName(), "Mine");
    EXPECT_EQ (state.processor.selected_mic.load(), 7);
}

// An unusable number is not the same as a missing one: it selects the default, 5, and does not
// keep the 7 already in force. Nor is it clamped to the nearest room, so 23 does not become the
// last one. 4000000000 is there because it does not fit a signed 32-bit integer.
TEST (Processor, RestoredMicrophoneOutsideTheRoomsIsTheDefaultOne)
{
    for (const auto* stored : {"23", "-1", "4000000000", "left", ""})
    {
        Prepared state;
        const auto block = block_of (juce::String ("<op selected_microphone=\"") + stored + "\"/>");
        state.processor.setStateInformation (block.getData(), (int)block.getSize());
        state.processor.wait_for_response();
        EXPECT_EQ (state.processor.selected_mic.load(), 5) << stored;
        // The choice and the response really loaded are separate values, and both must have moved
        // to 5.
        EXPECT_EQ (state.processor.loaded_microphone(), 5) << stored;

        juce::MemoryBlock saved;
        state.processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
        ASSERT_NE (xml, nullptr);
        // Saving must write the corrected number and not the text that came in. The fallback of -1
        // makes a missing attribute fail here too.
        EXPECT_EQ (xml->getIntAttribute ("selected_microphone", -1), 5) << stored;
    }
}

// No editor is created, so the restore itself has to start the load. Otherwise the choice would
// read 12 while room 7 went on playing.
TEST (Processor, RestoredMicrophonePlaysWithoutAWindow)
{
    Prepared state;
    const auto block = block_of (R"(<op selected_microphone="12"/>)");
    state.processor.setStateInformation (block.getData(), (int)block.getSize());
    state.processor.wait_for_response();
    EXPECT_EQ (state.processor.selected_mic.load(), 12);
    EXPECT_EQ (state.processor.loaded_microphone(), 12);
}

TEST (Processor, RestoringTheMicrophoneInForceLoadsNothing)
{
    Prepared state;
    // Prepared has finished its own load, so this count stands still unless the restore starts
    // another one. Hosts may set an unchanged state repeatedly, and a reload each time would be
    // wasted work.
    const auto loads = state.processor.response_loads();
    juce::MemoryBlock saved;
    state.processor.getStateInformation (saved);
    state.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (state.processor.response_loads(), loads);
    EXPECT_EQ (state.processor.loaded_microphone(), 7);
}

// The engine's size must follow the parameter without a block being processed in between, or the
// first block would play at the old size. The parameter runs over 20 to 200 per cent: 1.0 gives
// 200 and a stored 0 gives 20.
TEST (Processor, SizeOfASessionIsHeardFromTheFirstBlock)
{
    AudioPluginAudioProcessor processor;
    processor.parameters.getParameter ("Size")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.engine().get_size(), 200.0);

    // Sent after prepareToPlay, so the restore has to reach an engine that is already running.
    const auto block = block_of (R"(<op><PARAM id="Size" value="0"/></op>)");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.engine().get_size(), 20.0);
}

TEST (Processor, NewInstancePlaysTheMicrophoneItShows)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.selected_mic.load(), 5);
    // Read without a wait, so the constructor must return with the response in place.
    EXPECT_EQ (processor.loaded_microphone(), 5);
}

// The expected tail is worked out from the embedded WAV file itself, independently of what the
// processor keeps. The four cases cover the unstretched length, both ends of Size and the engine's
// limit.
TEST (Processor, ReportsTheRoomsLengthPlusThePreDelayAsItsTail)
{
    struct Case
    {
        double rate;
        float size;      // the parameter, 0..100
        float pre_delay; // the parameter's 0..1 position
        int microphone;
    };
    const Case cases[] = {
        {44100.0, 44.444443f, 0.0f, 5}, // the recorded length
        {48000.0, 0.0f, 0.5f, 20},      // the small room at its shortest Size
        {96000.0, 100.0f, 1.0f, 9},     // the hall, stretched, with the longest pre-delay
        {384000.0, 100.0f, 0.0f, 9},    // longer than the engine takes: cut
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, Size " << c.size << ", microphone " << c.microphone);
        AudioPluginAudioProcessor processor;
        processor.parameters.getParameter ("Size")->setValueNotifyingHost (c.size / 100.0f);
        processor.parameters.getParameter ("Pre Delay")->setValueNotifyingHost (c.pre_delay);
        processor.select_microphone_now (c.microphone);
        processor.prepareToPlay (c.rate, 512);

        int bytes = 0;
        const auto* data = BinaryData::getNamedResource (Microphones::table[(size_t)c.microphone].resource, bytes);
        // The stream reads the embedded data in place, without copying it, and the reader owns the
        // stream and deletes it. Just the length is needed from it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (data, (size_t)bytes, false), true));
        ASSERT_NE (reader, nullptr);
        const double stretch = (20.0 + 1.8 * (double)c.size) / 100.0;
        // Frames at the host's rate, after the stretch. A recording of 44100 samples at 48000 Hz
        // and Size 0 gives 44100 * 48000 / 44100 * 0.2 = 9600. The cap of 524224 frames is about
        // 1.37 s at 384000 Hz.
        const double derived = std::min (std::floor ((double)reader->lengthInSamples * c.rate / 44100.0 * stretch), 524224.0);

        // The parameter holds a position, and the mapping turns it into milliseconds, so it cannot
        // be added to the tail as it is.
        const double pre_delay = ParameterMapping::pre_delay_ms (c.pre_delay) / 1000.0;
        // The tolerance is one and a half samples at the rate in use, which leaves room for
        // rounding the length to whole frames.
        EXPECT_NEAR (processor.getTailLengthSeconds(), derived / c.rate + pre_delay, 1.5 / c.rate);
    }
}

// Two ways in are tried for each parameter and each spelling: a stored state and a value set
// directly. Both must end at the default, and the audio and the saved state must stay free of such
// values.
TEST (Processor, ValuesThatAreNotNumbersNeverEnterTheParameters)
{
    const char* values[] = {"nan", "-nan", "inf", "-inf", "NaN", "Infinity"};
    for (const auto& entry : ParameterIds::table)
        for (const auto* bad : values)
        {
            // Built from pointer and length, so the id does not need a closing zero.
            const juce::String id (entry.id.data(), entry.id.size());
            SCOPED_TRACE (id + " = " + bad);
            AudioPluginAudioProcessor processor;
            // Away from the default first, so the test sees the default come back.
            processor.parameters.getParameter (id)->setValueNotifyingHost (0.9f);
            const auto block = block_of ("<op><PARAM id=\"" + id + "\" value=\"" + bad + "\"/></op>");
            processor.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), entry.default_value);

            // A host's automation sends one.
            processor.parameters.getParameter (id)->setValueNotifyingHost (0.9f);
            // A NaN compares false with both ends of a range, so a plain clamp lets it through. It
            // has to be caught before the range is applied.
            processor.parameters.getParameter (id)->setValue (std::numeric_limits<float>::quiet_NaN());
            EXPECT_EQ (processor.parameters.getParameter (id)->getValue(),
                       processor.parameters.getParameter (id)->getDefaultValue());

            processor.prepareToPlay (48000.0, 512);
            auto audio = ramp (2, 512);
            juce::MidiBuffer midi;
            // One bad number in a filter or gain would spread through the samples that follow, so
            // a whole block is checked after both attempts.
            processor.processBlock (audio, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << c << ", " << i;

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto text = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->toString();
            // The whole XML is searched, so an id or a preset name that contains "nan" or "inf"
            // would fail here as well.
            EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
        }
}

// Unlike values that are not numbers, finite ones go to the nearest end of the range and not to
// the default: Mix to its top of 100, Input to its bottom of -12 and High Cut to 1.
TEST (Processor, FiniteValuesOutsideTheRangeAreClamped)
{
    AudioPluginAudioProcessor processor;
    const auto block = block_of (R"(<op><PARAM id="Mix" value="1e30"/><PARAM id="Input" value="-4000"/>)"
                                 R"(<PARAM id="High Cut" value="7"/></op>)");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.parameters.getRawParameterValue ("Mix")->load(), 100.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("Input")->load(), -12.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("High Cut")->load(), 1.0f);
}

// Sharing is proved by comparing pointers, and the absence of crosstalk by comparing audio. A
// third processor with another room shows that the sharing depends on the room.
TEST (Processor, InstancesPlayingTheSameRoomShareOneKernelSetAndSoundAlike)
{
    AudioPluginAudioProcessor first;
    AudioPluginAudioProcessor second;
    AudioPluginAudioProcessor other_room;
    for (auto* processor : {&first, &second, &other_room})
        processor->prepareToPlay (48000.0, 256);
    other_room.select_microphone_now (AudioPluginAudioProcessor::default_microphone + 1);

    const auto shared = first.engine().newest_kernels();
    // Needed first, because two null pointers would also compare equal below.
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (second.engine().newest_kernels(), shared);
    EXPECT_NE (other_room.engine().newest_kernels(), shared);

    // A block at a time, interleaved, as a host runs two tracks.
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        auto a = ramp (2, 256);
        // A copy of the same input, since the first processor overwrites `a`.
        auto b = a;
        // The two take turns on the same kernels, so state kept in the shared set instead of in
        // each instance would make their outputs drift apart. Exact equality over 8 * 256 = 2048
        // samples rules that out for this input.
        first.processBlock (a, midi);
        second.processBlock (b, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << block << " " << c << " " << i;
    }
}
