// The built LV2 plug-in in a host that is not JUCE's: the LV2 C interface used directly, with
// only the features the plug-in requires, the way small hosts and Ardour drive it. What such
// a host knows of the parameters is what the plug-in sends on its output atom port.

#include "PluginHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Loads the built library, finds the plug-in by its URI, and runs it block by block through plain
// LV2 calls. SetUp connects the ports before activating, run_block prepares both event buffers
// before each run, and TearDown deactivates before cleaning up. Audio, controls and events live in
// fixture members whose addresses the plug-in keeps, so those buffers must not be resized after
// SetUp. One URI map serves both sides, which lets the test turn the numbers in the plug-in's
// messages back into parameter URIs.
constexpr double sample_rate = 48000.0;
constexpr int block_size = 256;

// Numbers URIs from 1 in order of arrival, since 0 is no valid URID. Its feature holds the
// object's own address, so a copy would still call the original.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        // try_emplace leaves a known URI's number alone, so mapping the same URI twice gives the
        // same id. The first URI gets 1 and sits at uris[0], the second 2 at uris[1].
        const auto [entry, added] = ids.try_emplace (uri, (LV2_URID)(uris.size() + 1));
        if (added)
            uris.push_back (uri);
        return entry->second;
    }

    // An id of 0 wraps round to a huge index, and at() throws for it as for other unknown ids.
    const std::string& unmap (LV2_URID id) const { return uris.at (id - 1); }

    // LV2 wants a C function pointer, which a lambda without captures converts to; the object
    // comes back through the handle.
    LV2_URID_Map feature{this, [] (LV2_URID_Map_Handle handle, const char* uri) {
                             return static_cast<UridMap*> (handle)->map (uri);
                         }};

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// Port indices by symbol, from the bundle's description.
std::map<std::string, uint32_t> port_indices (const juce::File& bundle)
{
    // Matches an index directly followed by its symbol, across a line break too: index 3 and then
    // symbol "in" gives {"in", 3}. Ports written in another order are not found.
    const auto text = bundle.getChildFile ("dsp.ttl").loadFileAsString().toStdString();
    // The pattern itself contains a bracket followed by a quote, which would end a plain raw
    // string, hence the "re" delimiter.
    const std::regex port (R"re(lv2:index (\d+) ;\s*lv2:symbol "([^"]+)")re");
    std::map<std::string, uint32_t> indices;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), port); it != std::sregex_iterator(); ++it)
        indices[(*it)[2]] = (uint32_t)std::stoul ((*it)[1]);
    return indices;
}

class BareLv2Host : public testing::Test
{
protected:
    void SetUp() override
    {
        bundle = host::built_plugin (host::Format::lv2);
        // RTLD_NOW resolves the functions at once, so a missing one fails here with a message and
        // not in the middle of a test.
        library = dlopen (bundle.getChildFile ("libLOFTMERE.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        ASSERT_NE (entry, nullptr);
        // The entry function returns null past its last plug-in, so the loop ends on a match or on
        // null, which the assertion below tells apart.
        for (uint32_t i = 0; (descriptor = entry (i)) != nullptr; ++i)
            if (host::lv2_uri() == descriptor->URI)
                break;
        ASSERT_NE (descriptor, nullptr) << "no plug-in with the URI " << host::lv2_uri();

        ports = port_indices (bundle);
        // Checked before use, because operator[] on the map would add a missing symbol with index
        // 0 and connect the wrong port.
        for (const auto* symbol : {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out"})
            ASSERT_EQ (ports.count (symbol), 1u) << symbol;

        // The option passes the address of max_block, not its value, so it is a member. The entry
        // with key 0 ends the list.
        max_block = block_size;
        options = {
            {LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
             urids.map (LV2_ATOM__Int), &max_block},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        map_feature = {LV2_URID__map, &urids.feature};
        options_feature = {LV2_OPTIONS__options, options.data()};
        bounded_feature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        // The null pointer ends the list of features.
        const LV2_Feature* features[] = {&map_feature, &options_feature, &bounded_feature, nullptr};

        instance = descriptor->instantiate (descriptor, sample_rate, bundle.getFullPathName().toRawUTF8(), features);
        ASSERT_NE (instance, nullptr);

        // Sized before data() is taken below: 0 and 1 are the inputs, 2 and 3 the outputs.
        for (auto& channel : audio)
            channel.assign (block_size, 0.0f);
        descriptor->connect_port (instance, ports["audio_in_1"], audio[0].data());
        descriptor->connect_port (instance, ports["audio_in_2"], audio[1].data());
        descriptor->connect_port (instance, ports["audio_out_1"], audio[2].data());
        descriptor->connect_port (instance, ports["audio_out_2"], audio[3].data());
        descriptor->connect_port (instance, ports["in"], input_events.data());
        descriptor->connect_port (instance, ports["out"], output_events.data());
        // These are connected only where the bundle lists them. The values sit in map nodes, whose
        // addresses do not move.
        for (auto& [symbol, value] : controls)
            if (ports.count (symbol) == 1)
                descriptor->connect_port (instance, ports[symbol], &value);
        descriptor->activate (instance);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no instance to
        // close.
        if (instance != nullptr)
        {
            descriptor->deactivate (instance);
            descriptor->cleanup (instance);
        }
        // The plug-in library stays loaded: JUCE keeps its runtime alive until the process ends.
    }

    // One block; returns the parameter values the plug-in reported, by parameter URI.
    std::map<std::string, float> run_block()
    {
        // An empty sequence: its size covers the body header alone, with no events after it. It is
        // written anew for each block.
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (input_events.data());
        in->atom = {sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence)};
        in->body = {0, 0};
        // Before a run the size tells the plug-in how much room it has: 1024 words of 8 bytes less
        // the 8-byte atom header, 8184. The plug-in overwrites it with its own sequence, so it has
        // to be restored every time.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output_events.data());
        out->atom = {(uint32_t)(output_events.size() * sizeof (output_events[0]) - sizeof (LV2_Atom)),
                     urids.map (LV2_ATOM__Chunk)};

        descriptor->run (instance, block_size);

        std::map<std::string, float> reported;
        const auto set = urids.map (LV2_PATCH__Set);
        const auto property_key = urids.map (LV2_PATCH__property);
        const auto value_key = urids.map (LV2_PATCH__value);
        const auto float_type = urids.map (LV2_ATOM__Float);
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != set)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // The 0 ends the list of keys. A key the object lacks leaves its pointer null, hence
            // the null starts and the check below.
            lv2_atom_object_get (object, property_key, &property, value_key, &value, 0);
            if (property != nullptr && value != nullptr && value->type == float_type)
                reported[urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] =
                    reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return reported;
    }

    juce::File bundle;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    std::map<std::string, uint32_t> ports;
    UridMap urids;
    int32_t max_block = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature map_feature{}, options_feature{}, bounded_feature{};
    std::vector<float> audio[4];
    std::map<std::string, float> controls{{"freewheel", 0.0f}, {"enabled", 1.0f}, {"latency", 0.0f}};
    // Atoms need 8-byte alignment, which a vector of 64-bit words gives and one of bytes need not.
    std::vector<uint64_t> input_events = std::vector<uint64_t> (64);
    std::vector<uint64_t> output_events = std::vector<uint64_t> (1024);
};
} // namespace

TEST_F (BareLv2Host, FirstBlockReportsEveryParameterValue)
{
    // A property URI is the plug-in's URI, a colon and the parameter's name, with a space written
    // as _20: "Pre Delay" becomes "Pre_20Delay".
    const auto prefix = host::lv2_uri().toStdString() + ":";
    // The cuts are sent as positions from 0 to 1, not in Hz, while Mix and Size are in percent.
    const std::map<std::string, float> defaults{
        {prefix + "Input", 0.0f},       {prefix + "Mix", 25.0f},     {prefix + "Size", 50.0f},
        {prefix + "Pre_20Delay", 0.0f}, {prefix + "Low_20Cut", 0.0f}, {prefix + "High_20Cut", 1.0f},
        {prefix + "Drive", 0.0f},       {prefix + "Output", 0.0f}};

    const auto reported = run_block();

    // Equal counts, together with each default being found, rule out unexpected extra parameters.
    ASSERT_EQ (reported.size(), defaults.size());
    for (const auto& [property, value] : defaults)
    {
        ASSERT_EQ (reported.count (property), 1u) << property;
        EXPECT_NEAR (reported.at (property), value, 1e-4f) << property;
    }
    EXPECT_TRUE (run_block().empty()) << "values that did not change are sent once only";
}

TEST_F (BareLv2Host, PlaysTheRoomAfterAnImpulse)
{
    audio[0][0] = audio[1][0] = 1.0f;
    float energy = 0.0f;
    // 40 blocks of 256 are 10240 samples, about 0.21 s.
    for (int block = 0; block < 40; ++block)
    {
        run_block();
        // The plug-in reads the same buffers in the next block, so the impulse must be cleared or
        // it would repeat.
        audio[0][0] = audio[1][0] = 0.0f;
        for (int channel = 2; channel < 4; ++channel)
            for (const auto sample : audio[channel])
            {
                // An infinite sample would pass the energy check below, so finiteness is tested
                // separately.
                ASSERT_TRUE (std::isfinite (sample));
                // The first block holds the impulse itself, so dry sound there would count as
                // ringing.
                if (block > 0)
                    energy += sample * sample;
            }
    }
    EXPECT_GT (energy, 1e-6f) << "the room rings on after the impulse";
}
