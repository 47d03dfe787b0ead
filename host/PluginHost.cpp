/*
 * Turns a plug-in bundle on disk into a running JUCE instance and moves the plug-in's own state in
 * and out of it. Loading goes in two steps: describe finds a description for the location, then
 * load instantiates it through the same format object, which for LV2 must already know the bundle.
 * An error text is written only on failure, so callers test the returned pointer. The state
 * functions work on any hosted instance and deal with one envelope per format: XML for VST3, a
 * Turtle document for LV2.
 */
#include "PluginHost.h"

namespace host
{
const char* format_name (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

juce::String bundle_name (Format format)
{
    return format == Format::vst3 ? "LOFTMERE.vst3" : "LOFTMERE.lv2";
}

juce::String lv2_uri()
{
    return LOFTMERE_LV2_URI;
}

namespace
{
// JUCE's LV2 world loads the folders hosts scan before any other, and of two bundles with one
// URI it keeps the first: a different LOFTMERE installed there would be loaded in place of the
// bundle asked for. Returns that bundle, if there is one whose binary differs.
juce::File lv2_bundle_shadowing (const juce::File& bundle)
{
    const auto binary = bundle.getChildFile ("libLOFTMERE.so");
    const juce::File folders[]{
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2"),
        juce::File ("/usr/lib/lv2"),
        juce::File ("/usr/local/lib/lv2"),
    };
    for (const auto& folder : folders)
    {
        const auto installed = folder.getChildFile (bundle_name (Format::lv2));
        // A link in a scanned folder that resolves to the requested bundle is that bundle, so it
        // cannot shadow it; both sides are resolved because either may be the link.
        if (!installed.isDirectory() || installed.getLinkedTarget() == bundle.getLinkedTarget())
            continue;
        const auto installed_binary = installed.getChildFile ("libLOFTMERE.so");
        // A byte-identical copy is harmless, as loading either runs the same code. An installed
        // bundle without this binary counts as different, since the comparison fails on a missing
        // file.
        if (!installed_binary.hasIdenticalContentTo (binary))
            return installed;
    }
    return {};
}
} // namespace

juce::File built_plugin (Format format)
{
    if (format == Format::lv2)
        return juce::File (LOFTMERE_BUILT_LV2);
    // The binary sits in <bundle>.vst3/Contents/<architecture>/.
    return juce::File (LOFTMERE_BUILT_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

PluginHost::PluginHost() = default;
PluginHost::~PluginHost() = default;

// Hands back the same object for a format on every call, so bundles that describe makes known to
// the LV2 world are still there when load instantiates.
juce::AudioPluginFormat& PluginHost::format_for (Format format)
{
    if (format == Format::vst3)
        return vst3_format;

    // JUCE's LV2 world scans the usual folders when it is made; it is made on first use only.
    if (lv2_format == nullptr)
        lv2_format = std::make_unique<juce::LV2PluginFormat>();
    return *lv2_format;
}

std::unique_ptr<juce::PluginDescription> PluginHost::describe (Format format, const juce::File& location, juce::String& error)
{
    auto& plugin_format = format_for (format);
    juce::String identifier;

    if (format == Format::vst3)
    {
        if (! location.exists())
        {
            error = "no VST3 plug-in at " + location.getFullPathName();
            return nullptr;
        }
        identifier = location.getFullPathName();
    }
    else if (location.isDirectory())
    {
        // This has to come before the search below: LV2 identifies a plug-in by URI, not path, so
        // afterwards nothing would tell whose binary was opened.
        if (const auto other = lv2_bundle_shadowing (location); other != juce::File())
        {
            error = "another LOFTMERE LV2 bundle, " + other.getFullPathName() + ", would be loaded instead of " +
                    location.getFullPathName() + " (an LV2 host loads one bundle per plug-in URI): remove it, "
                                                 "or load that one";
            return nullptr;
        }
        // A bundle anywhere on disk: let the LV2 world load that folder's bundles too.
        plugin_format.searchPathsForPlugins (juce::FileSearchPath (location.getParentDirectory().getFullPathName()), false, false);
        // The search above is run for its effect of loading bundles, not for its result. It takes
        // the folder holding the bundle: for /tmp/out/LOFTMERE.lv2 that is /tmp/out.
        identifier = lv2_uri();
    }
    else if (plugin_format.fileMightContainThisPluginType (location.getFileName()))
    {
        identifier = location.getFileName();
    }
    else
    {
        error = "no LV2 bundle at " + location.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    plugin_format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        error = juce::String ("the ") + format_name (format) + " plug-in could not be found or opened: " + identifier;
        return nullptr;
    }
    // The array owns its descriptions and deletes them on return, so the first is copied out.
    return std::make_unique<juce::PluginDescription> (*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (Format format,
                                                             const juce::File& location,
                                                             double sample_rate,
                                                             int block_size,
                                                             juce::String& error)
{
    const auto description = describe (format, location, error);
    if (description == nullptr)
        return nullptr;

    juce::String message;
    auto instance = format_for (format).createInstanceFromDescription (*description, sample_rate, block_size, message);
    if (instance == nullptr)
        error = juce::String ("the ") + format_name (format) + " plug-in did not instantiate: " + message;
    return instance;
}

// Returns null when no name matches exactly, case included. The parameter belongs to the instance
// and must not be used after it is gone. The generous 1024 keeps names from being cut short before
// the comparison.
juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == id)
            return parameter;
    return nullptr;
}

namespace
{
// JUCE's LV2 host keeps a plug-in's state as a Turtle document in which the plug-in's block,
// base64-encoded, is the value of one string property.
juce::String lv2_state_property() { return "<" + lv2_uri() + ":StateString>"; }

// Half-open range of character positions, both -1 when nothing was found. With the opening quote
// at 10 and the value abc, start is 11 and end 14. An empty value gives start equal to end and
// still counts as found, so callers test start alone.
struct QuotedRange
{
    int start = -1; // first character inside the quotes
    int end = -1;   // the closing quote
};

QuotedRange find_lv2_state_value (const juce::String& turtle)
{
    const auto property = turtle.indexOf (lv2_state_property());
    if (property < 0)
        return {};
    const auto open = turtle.indexOfChar (property + lv2_state_property().length(), '"');
    if (open < 0)
        return {};
    // The next quote surely ends the value, because base64 text contains none and needs no
    // escapes.
    const auto close = turtle.indexOfChar (open + 1, '"');
    if (close < 0)
        return {};
    return { open + 1, close };
}
} // namespace

// Returns an empty block when the envelope cannot be parsed or lacks the expected entry, which
// looks the same as a plug-in whose state is empty.
juce::MemoryBlock read_plugin_state (juce::AudioPluginInstance& instance, Format format)
{
    juce::MemoryBlock envelope;
    instance.getStateInformation (envelope);
    juce::MemoryBlock block;

    if (format == Format::vst3)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (envelope.getData(), (int) envelope.getSize()))
            if (const auto* component = xml->getChildByName ("IComponent"))
                block.fromBase64Encoding (component->getAllSubText());
        return block;
    }

    const auto turtle = envelope.toString();
    const auto range = find_lv2_state_value (turtle);
    if (range.start >= 0)
        block.fromBase64Encoding (turtle.substring (range.start, range.end));
    return block;
}

// True means the envelope was handed to the instance, not that the plug-in accepted its contents.
// The VST3 envelope is built from nothing, while the LV2 one needs the instance's current document
// as a template.
bool write_plugin_state (juce::AudioPluginInstance& instance, Format format, const juce::MemoryBlock& plugin_state)
{
    if (format == Format::vst3)
    {
        juce::XmlElement envelope ("VST3PluginState");
        envelope.createNewChildElement ("IComponent")->addTextElement (plugin_state.toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (envelope, block);
        instance.setStateInformation (block.getData(), (int) block.getSize());
        return true;
    }

    juce::MemoryBlock current;
    instance.getStateInformation (current);
    auto turtle = current.toString();
    const auto range = find_lv2_state_value (turtle);
    if (range.start < 0)
        return false;

    // Only the characters between the quotes change, so the rest of the document goes back as the
    // instance wrote it. The new value may be longer or shorter than the old.
    turtle = turtle.replaceSection (range.start, range.end - range.start, plugin_state.toBase64Encoding());
    // The size passed on must count UTF-8 bytes, not characters, and the string has to stay alive
    // through the call.
    const auto utf8 = turtle.toStdString();
    instance.setStateInformation (utf8.data(), (int) utf8.size());
    return true;
}
} // namespace host
