#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test program runs with JUCE initialised, so message-thread facilities exist, and
// with a private home and data folder, so no test reads or writes the user's presets or
// picks up plug-ins the user has installed.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto data_home = juce::File::createTempFile ("loftmere-test-data");
    data_home.createDirectory();
    setenv ("XDG_DATA_HOME", data_home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    data_home.getChildFile ("home").createDirectory();
    setenv ("HOME", data_home.getChildFile ("home").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce_initialiser;
        result = RUN_ALL_TESTS();
    }
    data_home.deleteRecursively();
    return result;
}
