# Installation and packages.
#
# Linux (`cmake --install`, the .deb): the program and its copy program side by side in a
# folder of their own, so that the program finds ROBOCOPY.exe beside itself, and a link
# in the commands' folder that keeps the name "datensicherung" (the job file it reads is
# named after it, in the current folder):
#   bin/datensicherung -> ../lib/datensicherung/datensicherung
#   lib/datensicherung/datensicherung, lib/datensicherung/ROBOCOPY.exe
#   share/applications/datensicherung.desktop, share/icons/hicolor/<n>x<n>/apps/datensicherung.png
#   share/man/man1/datensicherung.1.gz, share/doc/datensicherung/examples/ (job file, folders,
#   the empty target roots sicherung/Dokumente and sicherung/Bilder)
# Windows (the .zip): datensicherung.exe with the example job file and its folders beside it;
# Windows' own ROBOCOPY.exe does the copying.
include(GNUInstallDirs)

# The example for an installed program: its job file names the example folders as
# lying beside it (the one in examples/ is made for the build folder).
file(READ ${CMAKE_SOURCE_DIR}/examples/datensicherung.txt DS_EXAMPLE_JOBS)
string(REPLACE "..\\examples\\beispiel\\" "beispiel\\" DS_EXAMPLE_JOBS "${DS_EXAMPLE_JOBS}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/install/datensicherung.txt CONTENT "${DS_EXAMPLE_JOBS}")

if(WIN32)
    install(TARGETS datensicherung RUNTIME DESTINATION .)
    install(FILES ${CMAKE_BINARY_DIR}/install/datensicherung.txt DESTINATION .)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/beispiel DESTINATION .)
else()
    set(_ds_program_folder lib/datensicherung)
    install(TARGETS datensicherung RUNTIME DESTINATION ${_ds_program_folder})
    if(TARGET robocopy)
        install(TARGETS robocopy RUNTIME DESTINATION ${_ds_program_folder})
    endif()
    install(CODE "
        set(_ds_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${_ds_bin}\")
        file(CREATE_LINK ../${_ds_program_folder}/datensicherung \"\${_ds_bin}/datensicherung\" SYMBOLIC)
        message(STATUS \"Installing: \${_ds_bin}/datensicherung -> ../${_ds_program_folder}/datensicherung\")")

    install(FILES ${CMAKE_SOURCE_DIR}/app/linux/datensicherung.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(_ds_size 16 24 32 48 64 128 256)
        install(FILES ${CMAKE_SOURCE_DIR}/app/linux/icons/datensicherung-${_ds_size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_ds_size}x${_ds_size}/apps
                RENAME datensicherung.png)
    endforeach()

    # The manual page names the folders it is installed with (the prefix is known only
    # when installing: CPack installs under /usr); compressed as Debian keeps them.
    find_program(DS_GZIP gzip)
    install(CODE "
        string(RANDOM LENGTH 12 _ds_scratch)
        set(_ds_scratch \"${CMAKE_BINARY_DIR}/install/manual-\${_ds_scratch}\")
        set(DS_VERSION ${PROJECT_VERSION})
        set(DS_PROGRAM_FOLDER \"\${CMAKE_INSTALL_PREFIX}/${_ds_program_folder}\")
        set(DS_EXAMPLE_FOLDER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples\")
        configure_file(${CMAKE_SOURCE_DIR}/app/linux/datensicherung.1
                       \"\${_ds_scratch}/datensicherung.1\" @ONLY)
        set(_ds_manual \"\${_ds_scratch}/datensicherung.1\")
        if(EXISTS \"${DS_GZIP}\")
            execute_process(COMMAND \"${DS_GZIP}\" -9n \"\${_ds_manual}\" COMMAND_ERROR_IS_FATAL ANY)
            set(_ds_manual \"\${_ds_manual}.gz\")
        endif()
        file(INSTALL \"\${_ds_manual}\"
             DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
        file(REMOVE_RECURSE \"\${_ds_scratch}\")")

    install(FILES ${CMAKE_BINARY_DIR}/install/datensicherung.txt
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/beispiel
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    # The example's target roots: the program makes only the month and weekday folders.
    install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/sicherung/Dokumente)
    install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/sicherung/Bilder)
endif()

set(CPACK_PACKAGE_NAME datensicherung)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tägliche Datensicherung nach einer Auftragsdatei")
set(CPACK_PACKAGE_DESCRIPTION
    "Liest die Auftragsdatei datensicherung.txt im aktuellen Ordner, wählt für jeden Auftrag \
einen Zielordner je Monat und Wochentag, fragt vor dem Kopieren nach und kopiert mit dem \
Kopierprogramm ROBOCOPY.exe, das beiliegt.")
set(DS_PACKAGE_CONTACT "Datensicherung <datensicherung@localhost>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${DS_PACKAGE_CONTACT}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The desktop dialogs come from GTK 3 when it is installed; the program runs without it.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgtk-3-0")
    find_program(DS_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(DS_DPKG_SHLIBDEPS)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    else()
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
    endif()
endif()
include(CPack)
