// The Standalone's application: JUCE's own standalone application, with one step before its
// window is made. JUCE's wrapper reads the settings file while the window is built and trusts
// all of it, so the file is checked first; one that cannot be used is moved aside, the
// Standalone starts with the default settings, and a notice says so.

#include "SettingsFileCheck.h"
#include "SettingsQuarantine.h"
#include "SettingsResetNotice.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace Standalone
{
namespace
{
juce::PropertiesFile::Options settings_options()
{
    // Where and how JUCE's standalone application keeps them.
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options;
}

struct SettingsRecovery
{
    std::optional<juce::String> notice; // what to tell the user, if anything went wrong
    bool file_usable = true;            // false: the bad file is still in place
};

SettingsRecovery recover_settings (const juce::File& file)
{
    const std::filesystem::path path (file.getFullPathName().toStdString());
    const auto fault = find_settings_fault (path);
    if (! fault)
        return {};

    const auto message = "LOFTMERE could not read its saved settings in " + file.getFullPathName() + " (" + *fault +
                         "), so it started with the default settings.";
    if (const auto kept = move_settings_aside (path))
        return { message + "\n\nThe file was kept as " + juce::String (kept->string()) + ".", true };
    return { message + "\n\nThe file could not be moved aside, so nothing will be saved in it this time.", false };
}
} // namespace

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp() { properties.setStorageParameters (settings_options()); }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto recovery = recover_settings (settings_options().getDefaultFile());
        if (recovery.notice)
            juce::Logger::writeToLog (*recovery.notice);

        // Without a usable file the wrapper runs on no settings at all and saves none.
        main_window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            recovery.file_usable ? properties.getUserSettings() : nullptr,
            false);
        main_window->setVisible (true);

        if (recovery.notice)
            notice = std::make_unique<SettingsResetNotice> (*recovery.notice, *main_window);
    }

    void shutdown() override
    {
        notice = nullptr;
        main_window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (main_window != nullptr)
            main_window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> main_window;
    std::unique_ptr<SettingsResetNotice> notice;
};
} // namespace Standalone

// JUCE's standalone wrapper runs the application this makes (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new Standalone::StandaloneApp(); }
