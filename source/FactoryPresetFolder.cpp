#include "FactoryPresetFolder.h"

#include <filesystem>

namespace FactoryPresetFolder
{
juce::Array<juce::File> candidates_for (const juce::File& module)
{
    juce::Array<juce::File> candidates;
    if (module == juce::File())
        return candidates;

    const auto folder = module.getParentDirectory();
    // VST3: <bundle>.vst3/Contents/<arch>-linux/<module>.so
    if (const auto contents = folder.getParentDirectory();
        contents.getFileName() == "Contents" && contents.getParentDirectory().hasFileExtension ("vst3"))
        candidates.add (in_bundle (contents.getParentDirectory()));
    // LV2: <bundle>.lv2/<module>.so
    if (folder.hasFileExtension ("lv2"))
        candidates.add (in_bundle (folder));
    // A program in <prefix>/bin, or the Standalone in the build tree's artefact folder.
    candidates.add (folder.getSiblingFile ("share").getChildFile ("loftmere").getChildFile (folder_name));
    return candidates;
}

namespace
{
// The running program as the kernel knows it: JUCE takes the main program's path from argv[0],
// a bare name when it was found on PATH.
juce::File running_program()
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical ("/proc/self/exe", error);
    if (error)
        return {};
    return juce::File (juce::String (resolved.string()));
}

juce::File first_folder (const juce::Array<juce::File>& candidates)
{
    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;
    return {};
}
} // namespace

juce::File find()
{
    // For a plug-in JUCE gives the shared object the host loaded (found through dladdr).
    auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    if (module.isSymbolicLink())
        module = module.getLinkedTarget();
    if (const auto found = first_folder (candidates_for (module)); found != juce::File())
        return found;
    if (const auto found = first_folder (candidates_for (running_program())); found != juce::File())
        return found;
#ifdef LOFTMERE_BUILD_TREE_PRESETS
    if (const juce::File built (LOFTMERE_BUILD_TREE_PRESETS); built.isDirectory())
        return built;
#endif
    return {};
}
} // namespace FactoryPresetFolder
