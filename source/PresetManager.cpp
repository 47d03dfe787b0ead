#include "PresetManager.h"
#include "ParameterLayout.h"
#include "StateXml.h"

namespace Utilities
{
const juce::String PresetManager::presetExtension{"preset"};
const juce::Identifier PresetManager::presetNameIdentifier{"presetName"};
const juce::String PresetManager::defaultPreset{"DEFAULT"};

namespace
{
juce::File standard_preset_directory()
{
#if JUCE_LINUX || JUCE_BSD
    // The shared documents folder there is /opt, which ordinary users cannot write.
    const auto data_home = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (data_home) ? juce::File (data_home) : juce::File ("~/.local/share");
    return base.getChildFile ("LOFTMERE");
#else
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getChildFile ("LOFTMERE");
#endif
}

// A preset is a few hundred bytes; anything far larger is not one.
// A preset may carry the user's own response: up to 524,224 frames of 4 channels, deflated and
// in base64, at most about 11 MiB.
constexpr size_t max_preset_bytes = 16 << 20;

std::mutex directory_lock;
juce::File chosen_directory;
} // namespace

juce::File PresetManager::getPresetDirectory()
{
    const std::scoped_lock lock (directory_lock);
    return chosen_directory == juce::File() ? standard_preset_directory() : chosen_directory;
}

void PresetManager::setPresetDirectory (const juce::File& folder)
{
    const std::scoped_lock lock (directory_lock);
    chosen_directory = folder;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state) : valueTreeState (state)
{
    getPresetDirectory().createDirectory();
    if (state.state.hasProperty (presetNameIdentifier))
        currentPresetName = state.state.getProperty (presetNameIdentifier).toString();
}

bool PresetManager::isDefaultPreset (const juce::String& name) { return name.equalsIgnoreCase (defaultPreset); }

bool PresetManager::isAllowedName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto character : name)
        if (character < 0x20 || character == 0x7f || character == '/' || character == '\\')
            return false;
    return true;
}

juce::File PresetManager::preset_file (const juce::String& name)
{
    if (!isAllowedName (name))
        return {};
    const auto folder = getPresetDirectory();
    const auto file = folder.getChildFile (name + "." + presetExtension);
    // Only files directly inside the preset folder are ever touched.
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::StringArray PresetManager::getAllPresetNames()
{
    juce::StringArray names;
    for (const auto& file : getPresetDirectory().findChildFiles (
             juce::File::findFiles, false, "*." + presetExtension, juce::File::FollowSymlinks::yes))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    for (int i = 0; i < names.size(); ++i)
        if (isDefaultPreset (names[i]))
        {
            names.move (i, 0);
            break;
        }
    return names;
}

bool PresetManager::savePreset (const juce::String& name, const std::function<void (juce::ValueTree&)>& add_to_state)
{
    const auto file = preset_file (name);
    if (file == juce::File())
        return false;

    auto state = valueTreeState.copyState();
    if (add_to_state)
        add_to_state (state);
    const auto xml = state.createXml();
    if (xml == nullptr)
        return false;

    // Written next to the target and then moved over it, so a crash mid-save never leaves
    // half a preset behind.
    file.getParentDirectory().createDirectory();
    const juce::TemporaryFile temporary (file);
    if (!xml->writeTo (temporary.getFile()) || !temporary.overwriteTargetFileWithTemporary())
        return false;

    setCurrentPresetName (juce::String (name));
    return true;
}

bool PresetManager::loadPreset (const juce::String& name)
{
    const auto file = preset_file (name);
    if (!file.existsAsFile())
        return false;

    // Preset files come from anywhere: they are read strictly, and only when small.
    juce::MemoryBlock bytes;
    if (file.getSize() > (juce::int64) max_preset_bytes || ! file.loadFileAsData (bytes))
        return false;
    const auto xml = parse_state_xml (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType().toString()))
        return false;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (!tree.isValid())
        return false;

    replace_non_finite_values (tree);
    valueTreeState.replaceState (tree);
    setCurrentPresetName (juce::String (name));
    return true;
}

void PresetManager::deletePreset (const juce::String& name)
{
    if (const auto file = preset_file (name); file.existsAsFile())
        file.deleteFile();
    setCurrentPresetName ({});
}

juce::String PresetManager::getCurrentPresetName() const
{
    const std::scoped_lock lock (name_lock);
    return currentPresetName;
}

void PresetManager::setCurrentPresetName (juce::String&& name)
{
    const std::scoped_lock lock (name_lock);
    currentPresetName = std::move (name);
}
} // namespace Utilities
