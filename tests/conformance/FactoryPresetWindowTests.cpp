// A host opens the window of the VST3 copied to a folder of its own, as an install puts it: the
// plug-in reads the factory presets inside that bundle, not the copy in the build tree.

#include "ConformanceSupport.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// Counts the times a folder is opened (listed) while it is watched.
class FolderOpenings
{
public:
    explicit FolderOpenings (const juce::File& folder)
        : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)),
          watch (inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_ONLYDIR))
    {
    }

    ~FolderOpenings() { close (descriptor); }

    bool watching() const { return descriptor >= 0 && watch >= 0; }

    int count()
    {
        alignas (inotify_event) char events[4096];
        for (ssize_t length; (length = read (descriptor, events, sizeof (events))) > 0;)
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (events + at);
                openings += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += (ssize_t)(sizeof (inotify_event) + event->len);
            }
        return openings;
    }

private:
    int descriptor;
    int watch;
    int openings = 0;
};

struct ScratchFolder
{
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("loftmere-installed");
};
} // namespace

TEST (FactoryPresetsInAHost, TheVst3ReadsThePresetsInItsOwnBundle)
{
    const ScratchFolder place;
    const auto bundle = place.folder.getChildFile ("LOFTMERE.vst3");
    ASSERT_TRUE (host::built_plugin (host::Format::vst3).copyDirectoryTo (bundle));
    const auto own = bundle.getChildFile ("Contents/Resources/presets");
    // The build tree's copy the plug-in falls back to: <artefacts>/share/loftmere/presets.
    const auto built = host::built_plugin (host::Format::vst3)
                           .getParentDirectory()
                           .getSiblingFile ("share")
                           .getChildFile ("loftmere/presets");
    ASSERT_TRUE (own.isDirectory() && built.isDirectory());

    FolderOpenings own_openings (own);
    FolderOpenings built_openings (built);
    ASSERT_TRUE (own_openings.watching() && built_openings.watching());

    host::PluginHost plugin_host;
    juce::String error;
    auto plugin = plugin_host.load (host::Format::vst3, bundle, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->addToDesktop (0);
        window->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
    plugin.reset();

    EXPECT_GT (own_openings.count(), 0);
    EXPECT_EQ (built_openings.count(), 0);
}
