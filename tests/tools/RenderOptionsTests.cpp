// loftmere-render's command line, read in this process: what the tool itself cannot be handed
// (a child process drops empty arguments).

#include "RenderOptions.h"

#include <gtest/gtest.h>

TEST (RenderOptions, RefusesAnEmptyNumber)
{
    for (const auto* option : {"--block", "--bits", "--microphone", "--rate", "--tail"})
    {
        juce::String error;
        EXPECT_FALSE (parse_render_options ({"in.wav", "out.wav", option, ""}, error).has_value()) << option;
        EXPECT_TRUE (error.startsWith (juce::String (option) + " must be")) << option << " said: " << error;
    }
    juce::String error;
    EXPECT_FALSE (parse_render_options ({"in.wav", "out.wav", "--set", "Mix="}, error).has_value());
    EXPECT_TRUE (error.contains ("is not a number")) << error;
}
