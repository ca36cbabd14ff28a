# `cmake --install build --prefix DIR` makes a portable program folder: both programs, the README
# and an empty tavik.mdb beside them (never over one that is there), and on Linux a desktop entry
# and the icon in the freedesktop layout under DIR/share. `cpack` packs the same into a .tar.gz.
# On Linux `cpack -G DEB` packs the Debian package of packaging/ instead.
install(TARGETS postsw postsw-cli RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(CODE "
    set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    if(NOT EXISTS \"\${folder}/tavik.mdb\")
        execute_process(COMMAND \"\${folder}/postsw-cli\" makedb \"\${folder}/tavik.mdb\"
                        RESULT_VARIABLE made)
        if(NOT made EQUAL 0)
            message(FATAL_ERROR \"could not make \${folder}/tavik.mdb\")
        endif()
        message(STATUS \"Made: \${folder}/tavik.mdb\")
    endif()
")
if(UNIX AND NOT APPLE)
    add_subdirectory(packaging)
    install(FILES ${PROJECT_SOURCE_DIR}/src/ui/icons/postsw.png
            DESTINATION share/icons/hicolor/32x32/apps)
    # The package's entry, but starting the program where it was installed.
    install(CODE "
        file(READ \"${CMAKE_BINARY_DIR}/packaging/postsw.desktop\" entry)
        string(REPLACE \"\\nExec=postsw\\n\" \"\\nExec=\${CMAKE_INSTALL_PREFIX}/postsw\\n\" entry
               \"\${entry}\")
        file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/postsw.desktop\"
             \"\${entry}\")
    ")
endif()

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME postsw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/postsw)
# What packaging/CPackOptions.cmake needs to lay out the Debian package.
set(CPACK_POSTSW_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_POSTSW_MAINTAINER ${POSTSW_PACKAGE_MAINTAINER})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackOptions.cmake)
include(CPack)
