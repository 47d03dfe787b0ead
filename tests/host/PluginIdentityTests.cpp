// The built plug-in as a DAW sees it, loaded through the host layer in each format.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Loads the built plug-in through the host layer and checks what a host can ask of it, from its
// MIDI flags to its parameter texts and channel layouts. The fixture loads an instance in SetUp,
// in the format given as the test parameter, and leaves it in plugin for the test body. A derived
// fixture reuses that set-up for checks that run on VST3 alone. The LV2 tests at the end use no
// fixture and call the loader themselves, one of them to see it refuse.
class BuiltPlugin : public testing::TestWithParam<host::Format>
{
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests use plugin
    // without checking it for null.
    void SetUp() override
    {
        juce::String error;
        plugin = plugin_host.load_built (GetParam(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // Declared before plugin, so that members destroyed in reverse order release the instance
    // first and the host that loaded it last.
    host::PluginHost plugin_host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// GoogleTest appends this label to the test name, so the format names must differ from each other
// and hold only letters, digits and underscores.
std::string format_label (const testing::TestParamInfo<host::Format>& info) { return host::format_name (info.param); }

// The default texts and units of the VST3 list test are matched to this list by position, so a new
// or moved parameter has to change all three together.
const std::vector<juce::String> parameter_order{
    "Input", "Mix", "Size", "Pre Delay", "Low Cut", "High Cut", "Drive", "Output"};
} // namespace

TEST_P (BuiltPlugin, IsNamedLoftmereAndTakesNoMidi)
{
    EXPECT_EQ (plugin->getName(), "LOFTMERE");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_TRUE (plugin->hasEditor());
}

// The tail is the room plus the pre-delay (exactly: the processor's tests). LV2 has no way to
// report one.
TEST_P (BuiltPlugin, ReportsTheRoomAndThePreDelayAsItsTail)
{
    if (GetParam() == host::Format::lv2)
        GTEST_SKIP() << "LV2 plug-ins report no tail";
    // Read while the pre-delay is still at its default of 0, so this is the room alone. The upper
    // bound below comes to about 10.92 s.
    const auto room = plugin->getTailLengthSeconds();
    EXPECT_GT (room, 0.5);
    EXPECT_LT (room, 524224.0 / 48000.0);

    // setValue takes the normalised position, so 1.0 is the full 300 ms. The tail must then grow
    // by 0.3 s, within one sample (about 21 microseconds); taking the difference keeps the check
    // independent of the room's own length.
    host::find_parameter (*plugin, "Pre Delay")->setValue (1.0f);
    EXPECT_NEAR (plugin->getTailLengthSeconds() - room, 0.3, 1.0 / 48000.0);
}

TEST_P (BuiltPlugin, HasTheEightParametersAtTheirDefaults)
{
    // Each format reads the plug-in's values in the parameter's own range; LV2 hosts list
    // them in an order of their own.
    const std::map<juce::String, float> defaults{{"Input", 0.0f},
                                                 {"Mix", 25.0f},
                                                 {"Size", 50.0f},
                                                 {"Pre Delay", 0.0f},
                                                 {"Low Cut", 0.0f},
                                                 {"High Cut", 1.0f},
                                                 {"Drive", 0.0f},
                                                 {"Output", 0.0f}};
    const std::map<juce::String, std::pair<float, float>> ranges{{"Input", {-12.0f, 12.0f}},
                                                                 {"Mix", {0.0f, 100.0f}},
                                                                 {"Size", {0.0f, 100.0f}},
                                                                 {"Pre Delay", {0.0f, 1.0f}},
                                                                 {"Low Cut", {0.0f, 1.0f}},
                                                                 {"High Cut", {0.0f, 1.0f}},
                                                                 {"Drive", {0.0f, 100.0f}},
                                                                 {"Output", {-12.0f, 12.0f}}};
    std::map<juce::String, float> seen;
    for (auto* parameter : plugin->getParameters())
    {
        const auto name = parameter->getName (64);
        if (name.equalsIgnoreCase ("bypass"))
            continue;
        // Stops at an unknown name, for which ranges.at below would throw.
        ASSERT_TRUE (ranges.count (name)) << name;
        const auto [min, max] = ranges.at (name);
        // Turns the normalised value back into the parameter's range: Mix at 0.25 gives 0 + 0.25 *
        // 100 = 25, Input at 0.5 gives -12 + 0.5 * 24 = 0.
        seen[name] = min + parameter->getValue() * (max - min);
    }
    // Must come before the loop: seen[name] inserts 0 for a missing name, which equals the default
    // of five of the parameters and would pass unnoticed.
    ASSERT_EQ (seen.size(), defaults.size());
    for (const auto& [name, value] : defaults)
        EXPECT_NEAR (seen[name], value, 1e-4f) << name;
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, testing::Values (host::Format::vst3, host::Format::lv2), format_label);

// GoogleTest instantiates by suite name, so these tests need a fixture type of their own to run
// for VST3 without LV2.
class BuiltVst3 : public BuiltPlugin
{
};

TEST_P (BuiltVst3, ListsTheEightParametersInOrderWithDefaultTextsAndUnits)
{
    const std::vector<juce::String> default_texts{
        "0.0dB", "25.0%", "50.0%", "0.0ms", "20.0Hz", "20000.0Hz", "0.0%", "0.0dB"};
    const std::vector<juce::String> units{"dB", "%", "%", "ms", "Hz", "Hz", "%", "dB"};

    std::vector<juce::String> names, texts, labels;
    for (auto* parameter : plugin->getParameters())
    {
        // The host's own bypass parameter follows the plug-in's parameters.
        if (parameter->getName (64).equalsIgnoreCase ("bypass"))
            continue;
        names.push_back (parameter->getName (64));
        texts.push_back (parameter->getCurrentValueAsText());
        labels.push_back (parameter->getLabel());
    }
    // Comparing whole vectors catches a missing, extra or moved parameter as well as a wrong name.
    EXPECT_EQ (names, parameter_order);
    EXPECT_EQ (texts, default_texts);
    EXPECT_EQ (labels, units);
}

TEST_P (BuiltVst3, ShowsValuesInTheirUnits)
{
    struct Case
    {
        const char* id;
        float normalised;
        const char* text;
    };
    // Normalised positions: Input and Output span -12..12 dB, Mix and Drive 0..100 %, the
    // three mapped controls 0..1.
    const Case cases[]{
        {"Pre Delay", 1.0f, "300.0ms"},
        {"Pre Delay", 0.5f, "16.3ms"},
        {"Low Cut", 1.0f, "300.0Hz"},
        {"Low Cut", 0.5f, "64.7Hz"},
        {"High Cut", 0.0f, "1000.0Hz"},
        {"High Cut", 0.5f, "4148.5Hz"},
        {"Input", 0.0f, "-12.0dB"},
        {"Mix", 1.0f, "100.0%"},
        {"Output", 0.75f, "6.0dB"},
        {"Size", 0.25f, "25.0%"},
        {"Drive", 0.5f, "50.0%"},
    };

    // The half-way cases pin the curve of the mapped controls, which is not a straight line: Low
    // Cut at 0.5 reads 64.7 Hz, while the middle of 20 and 300 is 160 Hz. Output is linear: -12 +
    // 0.75 * 24 = 6 dB.
    for (const auto& c : cases)
    {
        auto* parameter = host::find_parameter (*plugin, c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // getText formats the position it is given without moving the parameter, so the cases do
        // not affect each other.
        EXPECT_EQ (parameter->getText (c.normalised, 64), juce::String (c.text)) << c.id << " at " << c.normalised;
    }
}

TEST_P (BuiltVst3, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input;
        Set output;
        bool accepted;
    };
    // The last two layouts match on both sides, so they must be refused for their channel count
    // and not for a mismatch.
    const Case cases[]{
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::createLCR(), Set::createLCR(), false},
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

INSTANTIATE_TEST_SUITE_P (Vst3, BuiltVst3, testing::Values (host::Format::vst3), format_label);

// JUCE's VST3 host reads a program list only when there are several programs (the VST3
// validator checks the single program's name); an LV2 host sees the program as a preset.
TEST (BuiltLv2, OffersOneNamedProgram)
{
    host::PluginHost plugin_host;
    juce::String error;
    auto plugin = plugin_host.load_built (host::Format::lv2, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getNumPrograms(), 1);
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    EXPECT_TRUE (plugin->getProgramName (0).isNotEmpty());
}

// An LV2 host keeps one bundle per URI, taking the folders it scans first: a different
// LOFTMERE installed there must not silently stand in for the bundle asked for.
TEST (BuiltLv2, RefusesToLoadWhenAnotherInstalledCopyWouldStandIn)
{
    const auto installed =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2/LOFTMERE.lv2");
    ASSERT_TRUE (installed.createDirectory());
    ASSERT_TRUE (installed.getChildFile ("libLOFTMERE.so").replaceWithText ("an older build"));

    host::PluginHost plugin_host;
    juce::String error;
    const auto plugin = plugin_host.load_built (host::Format::lv2, 48000.0, 512, error);
    installed.getParentDirectory().deleteRecursively();

    // Failing is not enough: the error must give the path of the installed bundle, so that whoever
    // reads it can find the copy in the way.
    EXPECT_EQ (plugin, nullptr);
    EXPECT_TRUE (error.contains (installed.getFullPathName())) << error;
}
