# Installation (cmake --install) and the Debian package (cpack) from the same rules:
# the program in bin, its desktop entry and icons where desktops look for them, and
# the sample word lists in the program's data folder, where the open dialog finds
# them when there is no "Wortlisten" folder beside the executable.

include(GNUInstallDirs)

install(TARGETS tarvenau RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/tarvenau.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/tarvenau.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
# The other sizes are made from the 128-pixel icon once and kept in the repository,
# so that building needs no image tools.
foreach(size 48x48 256x256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${size}/tarvenau.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
# The user's manual, which the program also shows itself (Hilfe → Handbuch).
install(FILES ${PROJECT_SOURCE_DIR}/docs/Handbuch.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvenau)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Wortlisten/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvenau/Wortlisten)
# The word table made at build time (tools/), beside the word lists, and where its
# sources come from and under which licences.
if(TARGET tarvenau_word_table)
    install(FILES ${PROJECT_BINARY_DIR}/Wortschatz.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvenau)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/words/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvenau)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvenau)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT Velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trainer für die Lesegeschwindigkeit")
set(CPACK_PACKAGE_DESCRIPTION
    "Zeigt die Wörter einer Wortliste einzeln und genau so lange wie eingestellt an.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Velmora)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The Qt 6 libraries and the rest are found by dpkg-shlibdeps from the executable.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Arial's metric twin for the word font, German texts in Qt's own dialogs, and
# the German hyphenation patterns the syllables' colours read at run time
# (without them the words stay one colour).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n, hyphen-de")
include(CPack)
