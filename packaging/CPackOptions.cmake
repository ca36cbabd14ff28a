# Read by cpack for each generator: the Debian package takes the component `system` alone, laid
# out under /usr; the .tar.gz keeps the portable program folder.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_POSTSW_BUILD_DIR};PostSW;system;/")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_POSTSW_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_PACKAGE_DESCRIPTION
        "PostSW reads the registration notices that an online shareware registration
service sends for every sale, kept as .plx files in a folder, and adds one
customer row per notice to a customer database: an SQLite file of the user's
own, or a table on a PostgreSQL server. The package holds the window, postsw,
and the command line, postsw-cli, which also watches a folder and exports the
customers as CSV or JSON Lines.")
    # The libraries the programs link, as dpkg-shlibdeps finds them. The only plugins they
    # load at run time are Qt's platform plugins, which come with libqt6gui6: the stores talk
    # to SQLite's and libpq's own C APIs, not through a Qt SQL plugin.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
