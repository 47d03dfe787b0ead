// Fuzzes the window-size settings file: whatever it holds, reading it never crashes or
// hangs and gives one of the sizes the window offers, and a choice stored over it reads back.

#include "FuzzCheck.h"
#include "WindowScale.h"

#include <juce_events/juce_events.h>

namespace
{
struct Rig
{
    // Never destroyed: JUCE stays up until the fuzzer's exit().
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::File folder = juce::File::createTempFile ("loftmere-window-settings-fuzz");
};

Rig& rig()
{
    static Rig* instance = new Rig();
    return *instance;
}

bool is_a_choice (int percent)
{
    for (const auto choice : WindowScale::choices)
        if (percent == choice)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();
    const auto file = r.folder.getChildFile ("LOFTMERE").getChildFile ("window.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);

    check (is_a_choice (WindowScale::load (file)));

    check (WindowScale::store (150, file));
    check (WindowScale::load (file) == 150);
    return 0;
}
