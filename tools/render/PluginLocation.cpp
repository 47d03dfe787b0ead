/*
 * Turns the tool's own location and the plug-in format into an ordered list of places, and takes
 * the first that exists. The bundle found this way also serves to look up a factory preset by its
 * name.
 */
#include "PluginLocation.h"
#include "FactoryPresetFolder.h"

namespace
{
juce::String bundle_folder (host::Format format)
{
    return format == host::Format::vst3 ? "vst3" : "lv2";
}
} // namespace

juce::Array<juce::File> plugin_candidates (host::Format format, const juce::File& tool)
{
    // The build's tool gets this one candidate and no fallback, so a missing build is reported
    // instead of an installed plug-in being used unnoticed.
    if (tool == juce::File (LOFTMERE_BUILT_RENDER_TOOL))
        return {host::built_plugin (format)};

    const auto folder = bundle_folder (format);
    const auto name = host::bundle_name (format);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The order is the priority. For a tool at /opt/x/bin/tool and VST3, the first place is
    // /opt/x/lib/vst3.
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

juce::File preset_file (const juce::File& given, const juce::File& plugin)
{
    // A plain name appears here as a file in the working directory. A path to another folder is
    // returned as it is, so reading it later reports the error.
    if (given.exists() || given.getParentDirectory() != juce::File::getCurrentWorkingDirectory())
        return given;
    // Only a "preset" extension is dropped: "Drum Room.preset" becomes "Drum Room", while "Take
    // 1.5" keeps its dot.
    const auto name = given.hasFileExtension ("preset") ? given.getFileNameWithoutExtension() : given.getFileName();
    // Only files directly in the bundle's preset folder, found by listing it.
    for (const auto& file : FactoryPresetFolder::in_bundle (plugin).findChildFiles (
             juce::File::findFiles, false, "*.preset", juce::File::FollowSymlinks::yes))
        if (file.getFileNameWithoutExtension().equalsIgnoreCase (name))
            return file;
    return given;
}
