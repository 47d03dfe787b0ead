# The factory presets, presets/factory/*.preset, go with every form of the plug-in, so each
# finds them beside its own file wherever it is (see source/FactoryPresetFolder.h):
#   VST3        LOFTMERE.vst3/Contents/Resources/presets
#   LV2         LOFTMERE.lv2/presets
#   Standalone  share/loftmere/presets beside the artefact folder's Standalone/ (installed: beside bin/)
# They are copied at build time; `cmake --install` takes them along with the bundles.
file(GLOB LOFTMERE_FACTORY_PRESETS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/presets/factory/*.preset")
set(LOFTMERE_FACTORY_PRESETS "${LOFTMERE_FACTORY_PRESETS}" CACHE INTERNAL "The factory preset files")

set(artefacts "${CMAKE_CURRENT_BINARY_DIR}/Loftmere_artefacts/$<CONFIG>")
set(LOFTMERE_BUILD_TREE_PRESETS "${artefacts}/share/loftmere/presets")

set(copies)
foreach(destination
        "${artefacts}/VST3/LOFTMERE.vst3/Contents/Resources/presets"
        "${artefacts}/LV2/LOFTMERE.lv2/presets"
        "${LOFTMERE_BUILD_TREE_PRESETS}")
    set(outputs)
    foreach(preset IN LISTS LOFTMERE_FACTORY_PRESETS)
        get_filename_component(name "${preset}" NAME)
        list(APPEND outputs "${destination}/${name}")
    endforeach()
    add_custom_command(OUTPUT ${outputs}
        COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${LOFTMERE_FACTORY_PRESETS} "${destination}"
        DEPENDS ${LOFTMERE_FACTORY_PRESETS}
        COMMENT "Copying the factory presets into the built plug-in"
        VERBATIM)
    list(APPEND copies ${outputs})
endforeach()
add_custom_target(loftmere_factory_presets DEPENDS ${copies})

# Everything built from the plug-in's code (its formats, tests and tools) finds them built.
add_dependencies(Loftmere loftmere_factory_presets)
