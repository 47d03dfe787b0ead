#include "PluginLocation.h"

namespace
{
juce::String bundle_folder (host::Format format)
{
    return format == host::Format::vst3 ? "vst3" : "lv2";
}
} // namespace

juce::Array<juce::File> plugin_candidates (host::Format format, const juce::File& tool)
{
    if (tool == juce::File (LOFTMERE_BUILT_RENDER_TOOL))
        return {host::built_plugin (format)};

    const auto folder = bundle_folder (format);
    const auto name = host::bundle_name (format);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return {
        tool.getParentDirectory().getSiblingFile ("lib").getChildFile (folder).getChildFile (name),
        home.getChildFile ("." + folder).getChildFile (name),
        juce::File ("/usr/local/lib").getChildFile (folder).getChildFile (name),
        juce::File ("/usr/lib").getChildFile (folder).getChildFile (name),
    };
}

std::optional<juce::File> find_plugin (host::Format format, const juce::File& tool)
{
    for (const auto& candidate : plugin_candidates (format, tool))
        if (candidate.exists())
            return candidate;
    return std::nullopt;
}
