# What `cmake --install` puts under the prefix:
#   include/Orvel.h, include/OrvelPage.h, include/OrvelLines.h, include/OrvelChannels.h,
#   include/OrvelGeometry.h
#   lib/liborvel.so.X.Y.Z with liborvel.so.X and liborvel.so (Linux), or
#   bin/Orvel.dll with its import libraries in lib/ (Windows): libOrvel.dll.a
#     for MinGW hosts, and Orvel.lib with Orvel.def for hosts built with
#     Microsoft's compiler (MinGW builds, cmake/OrvelMsvcImportLib.cmake)
#   lib/cmake/Orvel/   the CMake package: find_package(Orvel) -> Orvel::orvel
#   lib/pkgconfig/orvel.pc
#   share/doc/orvel/LICENSE (Apache License 2.0) and copyright (Debian's form)
# Included at the end of the top-level CMakeLists.txt, after every target.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(orvel PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})

set(ORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvel)

install(TARGETS orvel EXPORT OrvelTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/Orvel.h ${PROJECT_SOURCE_DIR}/include/OrvelPage.h
    ${PROJECT_SOURCE_DIR}/include/OrvelLines.h ${PROJECT_SOURCE_DIR}/include/OrvelChannels.h
    ${PROJECT_SOURCE_DIR}/include/OrvelGeometry.h
    ${PROJECT_SOURCE_DIR}/include/OrvelIncremental.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The licence, and the copyright file a Debian package carries in the same folder.
set(ORVEL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvel)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${ORVEL_DOC_DIR})
if(TARGET orvel_msvc_import_lib)
    install(FILES ${ORVEL_MSVC_IMPORT_LIB} ${ORVEL_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The command-line tool goes beside the library when it is part of the build
# (so this file is included after add_subdirectory(tools)).
set(ORVEL_INSTALLED_TOOLS)
foreach(tool IN ITEMS orvel_tool orvel-tool orvel_cli)
    if(TARGET ${tool})
        # The installed tool finds the library installed beside it, in any prefix.
        if(UNIX AND NOT APPLE)
            file(RELATIVE_PATH ORVEL_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
            set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${ORVEL_BIN_TO_LIB}")
        endif()
        install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        list(APPEND ORVEL_INSTALLED_TOOLS ${tool})
    endif()
endforeach()

install(EXPORT OrvelTargets NAMESPACE Orvel:: DESTINATION ${ORVEL_CMAKE_DIR})
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/OrvelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/OrvelConfig.cmake
    INSTALL_DESTINATION ${ORVEL_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/package/OrvelConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/package/OrvelConfig.cmake
    ${PROJECT_BINARY_DIR}/package/OrvelConfigVersion.cmake
    DESTINATION ${ORVEL_CMAKE_DIR})

# orvel.pc is written while installing, with the prefix actually used.
get_target_property(ORVEL_LIBNAME orvel OUTPUT_NAME)
if(NOT ORVEL_LIBNAME)
    set(ORVEL_LIBNAME orvel)
endif()
install(CODE "
    set(ORVEL_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/orvel.pc.in\")
    set(ORVEL_PC_WORKDIR \"${PROJECT_BINARY_DIR}/package/pkgconfig\")
    set(ORVEL_PC_VERSION \"${PROJECT_VERSION}\")
    set(ORVEL_PC_LIBNAME \"${ORVEL_LIBNAME}\")
    set(ORVEL_PC_LIBDIR_REL \"${CMAKE_INSTALL_LIBDIR}\")
    set(ORVEL_PC_INCLUDEDIR_REL \"${CMAKE_INSTALL_INCLUDEDIR}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/OrvelPkgConfig.cmake\")
")
