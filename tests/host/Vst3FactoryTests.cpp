// The built VST3 as a host's plug-in scanner reads it, straight from its factory: who makes
// it, how to reach them, and the category hosts file it under.

#include "PluginHost.h"

// The interface identifiers themselves come with JUCE's VST3 hosting, which the tests link.
#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace
{
using namespace Steinberg;

// Opens the built VST3's shared library with dlopen and questions its class factory directly,
// without a plug-in host in between. The helper finds the library inside the bundle, and the test
// looks up the three exported functions. Order matters: the entry function runs before the factory
// is fetched, and the exit function after the factory is released.
juce::File vst3_library()
{
    // Contents/<architecture>-linux/LOFTMERE.so
    const auto found = host::built_plugin (host::Format::vst3)
                           .getChildFile ("Contents")
                           .findChildFiles (juce::File::findFiles, true, "LOFTMERE.so");
    return found.isEmpty() ? juce::File() : found.getFirst();
}
} // namespace

TEST (BuiltVst3Factory, NamesItsMakerAndFilesTheEffectUnderReverbs)
{
    const auto path = vst3_library();
    // RTLD_NOW resolves every function when the library opens, so an unresolved one fails here
    // with a message from dlerror and not in a later call.
    void* library = dlopen (path.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = IPluginFactory* (*)();
    const auto entry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
    const auto exit = reinterpret_cast<ModuleExit> (dlsym (library, "ModuleExit"));
    const auto get_factory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && get_factory != nullptr);
    // On Linux the module entry takes the handle returned by dlopen.
    ASSERT_TRUE (entry (library));

    auto* factory = get_factory();
    ASSERT_NE (factory, nullptr);
    PFactoryInfo info{};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Quenby Audio");
    EXPECT_STREQ (info.url, "https://quenby.audio");
    EXPECT_STREQ (info.email, "plugins@quenby.audio");

    IPluginFactory2* factory2 = nullptr;
    // The second interface adds a vendor and subcategories for each class. A successful query
    // hands out a reference of its own, hence two releases at the end.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    bool found_processor = false;
    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 class_info{};
        ASSERT_EQ (factory2->getClassInfo2 (i, &class_info), kResultOk);
        // A factory may also list other classes, such as an edit controller. Without
        // found_processor, a list with no match would pass with nothing checked.
        if (std::string (class_info.category) != "Audio Module Class")
            continue;
        found_processor = true;
        EXPECT_STREQ (class_info.name, "LOFTMERE");
        EXPECT_STREQ (class_info.subCategories, "Fx|Reverb");
        EXPECT_STREQ (class_info.vendor, "Quenby Audio");
    }
    EXPECT_TRUE (found_processor);

    // The factory's code lives in the library, so both references go first and dlclose comes last.
    factory2->release();
    factory->release();
    exit();
    dlclose (library);
}
