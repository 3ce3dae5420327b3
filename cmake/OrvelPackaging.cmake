# The Debian package of the library (and of the command-line tool when it is
# built), made by CPack from the install rules of OrvelInstall.cmake.
#   cmake --build build --target package        -> build/packages/orvel_X.Y.Z_ARCH.deb
#   cmake --build build --target package_check  the same, then its fields and
#                                               file list checked (make package)
# Both need the whole build done first. Included after OrvelInstall.cmake.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvel")
set(CPACK_PACKAGE_CONTACT "Orvel developers <orvel-dev@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Reader and writer of the compact binary ink document format")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvel reads and writes documents of handwritten ink: strokes with pressure \
or path verbs, draw attributes, transforms, rectangles and references to images \
and texts kept in side pools. The package holds the shared library, its header, \
its CMake package and its pkg-config file.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends computed from the binaries (dpkg-shlibdeps), and a shlibs file for
# packages built against this one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

include(CPack)

if(NOT WIN32)
    set(ORVEL_PACKAGE_CHECK
        ${PROJECT_SOURCE_DIR}/tests/packaging/deb_test.sh
        ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_INSTALL_LIBDIR})
    foreach(tool IN LISTS ORVEL_INSTALLED_TOOLS)
        list(APPEND ORVEL_PACKAGE_CHECK $<TARGET_FILE_NAME:${tool}>)
    endforeach()
    add_custom_target(package_check COMMAND bash ${ORVEL_PACKAGE_CHECK} USES_TERMINAL VERBATIM)
endif()
