/*
 * Lists, saves, loads and deletes presets kept as XML files in a user folder and a factory folder.
 * Names are checked before they become paths, and a factory name wins over a user file of the same
 * name, whatever the case; saving and deleting refuse it. The folder choices are shared by all
 * managers in the process under one mutex, while each manager guards its own current name with
 * another. Loading checks the whole file before it replaces the live state, so a refused preset
 * leaves everything as it was.
 */
#include "PresetManager.h"
#include "FactoryPresetFolder.h"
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
    // The XDG rules ask for an absolute path, so an unset or relative value falls back to the
    // usual folder. With /data/me the presets go to /data/me/LOFTMERE.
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
juce::File chosen_directory;     // under directory_lock
juce::File chosen_factory;       // ditto
juce::File found_factory;        // ditto
// Kept apart from the result because the search may find nothing, and an empty folder alone would
// look like a search not yet made.
bool factory_looked_for = false; // ditto

// The default preset first, the others in natural order.
void sort_with_default_first (juce::StringArray& names)
{
    // Natural order counts numbers as numbers: "Room 2" comes before "Room 10".
    names.sortNatural();
    for (int i = 0; i < names.size(); ++i)
        if (PresetManager::isDefaultPreset (names[i]))
        {
            // Moving the entry shifts the ones before it down by one and keeps their order.
            names.move (i, 0);
            break;
        }
}
} // namespace

juce::File PresetManager::getPresetDirectory()
{
    const std::scoped_lock lock (directory_lock);
    return chosen_directory == juce::File() ? standard_preset_directory() : chosen_directory;
}

void PresetManager::setPresetDirectory (const juce::File& folder)
{
    const std::scoped_lock lock (directory_lock);
    // An empty File brings the standard folder back.
    chosen_directory = folder;
}

// A folder set by setFactoryDirectory wins over the one found. The search runs under the lock, so
// it happens once even if two threads ask together.
juce::File PresetManager::getFactoryDirectory()
{
    const std::scoped_lock lock (directory_lock);
    if (chosen_factory != juce::File())
        return chosen_factory;
    if (!factory_looked_for)
    {
        found_factory = FactoryPresetFolder::find();
        factory_looked_for = true;
    }
    return found_factory;
}

void PresetManager::setFactoryDirectory (const juce::File& folder)
{
    const std::scoped_lock lock (directory_lock);
    chosen_factory = folder;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state) : valueTreeState (state)
{
    // A failure here is not fatal: savePreset creates the folder again before it writes.
    getPresetDirectory().createDirectory();
    if (state.state.hasProperty (presetNameIdentifier))
        currentPresetName = state.state.getProperty (presetNameIdentifier).toString();
}

bool PresetManager::isDefaultPreset (const juce::String& name) { return name.equalsIgnoreCase (defaultPreset); }

bool PresetManager::isFactoryPreset (const juce::String& name)
{
    return isAllowedName (name) && getFactoryPresetNames().contains (name, true);
}

bool PresetManager::isAllowedName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    // Separators would let a name such as "a/b" point into another folder, and control characters
    // do not belong in a file name or a list.
    for (auto character : name)
        if (character < 0x20 || character == 0x7f || character == '/' || character == '\\')
            return false;
    return true;
}

// Returns an empty File for a name or folder it refuses; callers treat that as no such preset.
juce::File PresetManager::file_in (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || !isAllowedName (name))
        return {};
    // The extension is appended, not swapped in, so "Hall 1.5" becomes "Hall 1.5.preset" and keeps
    // its ".5".
    const auto file = folder.getChildFile (name + "." + presetExtension);
    // Only files directly inside the folder are ever touched.
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::File PresetManager::preset_file (const juce::String& name)
{
    if (!isAllowedName (name))
        return {};
    // A factory preset's name means the factory preset, in the spelling it ships with.
    const auto factory = getFactoryPresetNames();
    // Typing "warm" for a factory preset "Warm" must open "Warm.preset", since many file systems
    // tell the two spellings apart.
    if (const auto index = factory.indexOf (name, true); index >= 0)
        return file_in (getFactoryDirectory(), factory[index]);
    return file_in (getPresetDirectory(), name);
}

// Looks only in the folder itself, not below it. Names that isAllowedName turns down are left out,
// as preset_file would refuse them anyway.
juce::StringArray PresetManager::names_in (const juce::File& folder)
{
    juce::StringArray names;
    if (folder == juce::File())
        return names;
    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, "*." + presetExtension, juce::File::FollowSymlinks::yes))
        if (const auto name = file.getFileNameWithoutExtension(); isAllowedName (name))
            names.add (name);
    return names;
}

juce::StringArray PresetManager::getFactoryPresetNames()
{
    auto names = names_in (getFactoryDirectory());
    sort_with_default_first (names);
    return names;
}

// Leaves out user files that share a factory name, because preset_file would open the factory
// preset in their place.
juce::StringArray PresetManager::getUserPresetNames()
{
    const auto factory = getFactoryPresetNames();
    juce::StringArray names;
    for (const auto& name : names_in (getPresetDirectory()))
        if (!factory.contains (name, true))
            names.add (name);
    sort_with_default_first (names);
    return names;
}

juce::StringArray PresetManager::getAllPresetNames()
{
    auto names = getFactoryPresetNames();
    names.addArray (getUserPresetNames());
    return names;
}

// Returns false before the current name changes, so after a failed save the manager still names
// the preset it had.
bool PresetManager::savePreset (const juce::String& name, const std::function<void (juce::ValueTree&)>& add_to_state)
{
    if (isFactoryPreset (name))
        return false;
    const auto file = preset_file (name);
    if (file == juce::File())
        return false;

    auto state = valueTreeState.copyState();
    // The caller's additions go into the copy and so into the file, but not into the live state.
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
    // The size is checked before reading, so a file over 16,777,216 bytes is turned down without
    // being pulled into memory.
    if (file.getSize() > (juce::int64) max_preset_bytes || ! file.loadFileAsData (bytes))
        return false;
    // The length goes along because the loaded bytes have no terminating zero.
    const auto xml = parse_state_xml (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType().toString()))
        return false;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (!tree.isValid())
        return false;

    replace_non_finite_values (tree);
    valueTreeState.replaceState (tree);
    // The name comes from the file, not the argument, so a factory preset asked for in another
    // case shows its shipped spelling.
    setCurrentPresetName (file.getFileNameWithoutExtension());
    return true;
}

bool PresetManager::deletePreset (const juce::String& name)
{
    if (isFactoryPreset (name))
        return false;
    if (const auto file = preset_file (name); file.existsAsFile())
        file.deleteFile();
    // Only the name is cleared; the parameters keep their values, so the sound stays as it is.
    setCurrentPresetName ({});
    return true;
}

juce::String PresetManager::getCurrentPresetName() const
{
    // Hosts may ask for the state on another thread while the window changes the name, so the
    // string is copied under the lock.
    const std::scoped_lock lock (name_lock);
    return currentPresetName;
}

void PresetManager::setCurrentPresetName (juce::String&& name)
{
    const std::scoped_lock lock (name_lock);
    currentPresetName = std::move (name);
}
} // namespace Utilities
