# Where `cmake --install` puts LOFTMERE. By default everything goes under the install prefix,
# in the folders Linux hosts scan: <prefix>/lib/vst3 and <prefix>/lib/lv2 (the prefix is
# /usr/local, or /usr for the Debian package), the Standalone and loftmere-render in
# <prefix>/bin, the Standalone's menu entry and icon in <prefix>/share.
# LOFTMERE_INSTALL_PER_USER puts them in the current user's folders instead: ~/.vst3, ~/.lv2,
# ~/.local/bin and ~/.local/share, which hosts and menus also scan, with no root rights needed.
# The factory presets go into each bundle and, for the Standalone, into share/loftmere/presets.
include(GNUInstallDirs)

option(LOFTMERE_INSTALL_PER_USER
    "Install into the current user's plug-in folders (~/.vst3, ~/.lv2, ~/.local/bin)" OFF)

if(LOFTMERE_INSTALL_PER_USER)
    set(home "$ENV{HOME}")
    if(NOT home)
        message(FATAL_ERROR "LOFTMERE_INSTALL_PER_USER needs HOME to be set")
    endif()
    set(LOFTMERE_VST3_INSTALL_DIR "${home}/.vst3")
    set(LOFTMERE_LV2_INSTALL_DIR "${home}/.lv2")
    set(LOFTMERE_BIN_INSTALL_DIR "${home}/.local/bin")
    set(LOFTMERE_APPLICATIONS_INSTALL_DIR "${home}/.local/share/applications")
    set(LOFTMERE_ICONS_INSTALL_DIR "${home}/.local/share/icons")
    set(LOFTMERE_DOC_INSTALL_DIR "${home}/.local/share/doc/loftmere")
    set(LOFTMERE_PRESETS_INSTALL_DIR "${home}/.local/share/loftmere/presets")
else()
    # Hosts look in lib/vst3 and lib/lv2 themselves, never in a multiarch lib folder.
    set(LOFTMERE_VST3_INSTALL_DIR lib/vst3)
    set(LOFTMERE_LV2_INSTALL_DIR lib/lv2)
    set(LOFTMERE_BIN_INSTALL_DIR ${CMAKE_INSTALL_BINDIR})
    set(LOFTMERE_APPLICATIONS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/applications)
    set(LOFTMERE_ICONS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/icons)
    set(LOFTMERE_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/loftmere)
    set(LOFTMERE_PRESETS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/loftmere/presets)
endif()

set(artefacts "${PROJECT_BINARY_DIR}/source/Loftmere_artefacts/$<CONFIG>")

install(DIRECTORY "${artefacts}/VST3/LOFTMERE.vst3"
    DESTINATION "${LOFTMERE_VST3_INSTALL_DIR}"
    USE_SOURCE_PERMISSIONS
    COMPONENT plugins)
install(DIRECTORY "${artefacts}/LV2/LOFTMERE.lv2"
    DESTINATION "${LOFTMERE_LV2_INSTALL_DIR}"
    USE_SOURCE_PERMISSIONS
    COMPONENT plugins)
install(PROGRAMS "$<TARGET_FILE:Loftmere_Standalone>"
    DESTINATION "${LOFTMERE_BIN_INSTALL_DIR}"
    RENAME loftmere
    COMPONENT plugins)
# The factory presets: the bundles carry their own copies; the Standalone finds these, in
# share/loftmere/presets beside its bin folder.
install(FILES ${LOFTMERE_FACTORY_PRESETS}
    DESTINATION "${LOFTMERE_PRESETS_INSTALL_DIR}"
    COMPONENT plugins)
install(TARGETS loftmere-render
    RUNTIME DESTINATION "${LOFTMERE_BIN_INSTALL_DIR}"
    COMPONENT plugins)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${PROJECT_SOURCE_DIR}/README.md"
    DESTINATION "${LOFTMERE_DOC_INSTALL_DIR}"
    COMPONENT plugins)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/loftmere.desktop"
    DESTINATION "${LOFTMERE_APPLICATIONS_INSTALL_DIR}"
    COMPONENT plugins)
# The menu entry's icon, one PNG per size: hicolor/<N>x<N>/apps/loftmere.png.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/packaging/icons/hicolor"
    DESTINATION "${LOFTMERE_ICONS_INSTALL_DIR}"
    COMPONENT plugins)
