# The Debian package: `cpack -G DEB` in the build folder makes loftmere_<version>_<arch>.deb,
# which installs what `cmake --install` installs, under /usr. Its dependencies are the shared
# libraries the installed programs and plug-ins link, found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME loftmere)
set(CPACK_PACKAGE_VENDOR "Quenby Audio")
set(CPACK_PACKAGE_CONTACT "Quenby Audio <plugins@quenby.audio>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quenby.audio/plugins/loftmere")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo convolution reverb (VST3, LV2 and Standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "LOFTMERE places a signal in one of three recorded rooms, at one of 23 microphone
positions, and blends the room with the dry sound. This package holds the VST3 and
LV2 plug-ins, the Standalone application, their factory presets and loftmere-render,
which renders audio files through the plug-in.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A build configured for a per-user install must not write into someone's home while packaging.
set(CPACK_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# JUCE opens the X11 libraries with dlopen when a window first appears, out of the tools'
# sight: the two it cannot run without are required, the ones it can do without recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")

include(CPack)
