# Desktop install: `cmake --install build --prefix P` and `cpack -G DEB` in the build folder.
# The settings library goes to a private folder that the program finds relative to itself.
set(SORMELIN_APP_ID example.korvanex.Sormelin)
set(SORMELIN_PRIVATE_LIBDIR lib/sormelin)

set_target_properties(sormelin PROPERTIES INSTALL_RPATH "$ORIGIN/../${SORMELIN_PRIVATE_LIBDIR}")
install(TARGETS sormelin RUNTIME DESTINATION bin)
install(TARGETS zepdll LIBRARY DESTINATION ${SORMELIN_PRIVATE_LIBDIR})

set(SORMELIN_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${SORMELIN_DESKTOP_DIR}/${SORMELIN_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${SORMELIN_DESKTOP_DIR}/${SORMELIN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${SORMELIN_DESKTOP_DIR}/sormelin.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME sormelin)
set(CPACK_PACKAGE_VENDOR KORVANEX)
set(CPACK_PACKAGE_CONTACT "KORVANEX <sormelin@korvanex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Diario glicemico")
set(CPACK_PACKAGE_DESCRIPTION
    "Diario dei controlli della glicemia con l'andamento in grafico: per ogni giorno la data, fino a dieci
orari di controllo con il valore glicemico e le note; un archivio per ogni anno di lavoro.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/settings)
# What the binaries do not name: the fonts the windows are laid out for, Qt's Italian texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine, fonts-liberation2, fonts-urw-base35, qt6-translations-l10n")
include(CPack)
