# Every JUCE target would otherwise compile the JUCE modules it links all over again.
# They are compiled once here, into one static library that the plug-in, the host layer,
# the tools, the tests and the benchmarks share.

pkg_check_modules(LOFTMERE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(LOFTMERE_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
pkg_check_modules(LOFTMERE_FFTW REQUIRED IMPORTED_TARGET fftw3f)

add_library(loftmere_juce STATIC)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Makes the window manager's atoms exist before JUCE opens a window (see the source). The
    # object is only ever reached through its static initialiser, so every binary that links
    # this library is told to keep it.
    find_package(X11 REQUIRED)
    target_sources(loftmere_juce PRIVATE ${PROJECT_SOURCE_DIR}/source/platform/WindowManagerAtoms.cpp)
    target_link_libraries(loftmere_juce PUBLIC X11::X11)
    target_link_options(loftmere_juce INTERFACE "LINKER:--undefined=loftmere_window_manager_atoms")
endif()

target_link_libraries(loftmere_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::LOFTMERE_CODECS
        PkgConfig::LOFTMERE_IMAGE_LIBS
        PkgConfig::LOFTMERE_FFTW)

target_compile_definitions(loftmere_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The analysis spectra and the engine's transforms run on FFTW, linked here, instead
        # of JUCE's much slower fallback.
        JUCE_DSP_USE_STATIC_FFTW=1
        # The host layer loads the built plug-in the way a DAW does.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_JACK=0
    INTERFACE
        $<TARGET_PROPERTY:loftmere_juce,COMPILE_DEFINITIONS>)

target_include_directories(loftmere_juce
    INTERFACE
        $<TARGET_PROPERTY:loftmere_juce,INCLUDE_DIRECTORIES>)

set_target_properties(loftmere_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
