# The import library for hosts compiled with Microsoft's compiler,
# lib/Orvel.lib, made from cmake/Orvel.def by llvm-dlltool (Debian llvm-14,
# scripts/install-deps win32). GNU ld's own import library would name the
# imports with one underscore too many for these hosts (__imp__?new...), so
# MinGW hosts keep that one, libOrvel.dll.a. Included for MinGW builds of
# Orvel.dll only; installed beside libOrvel.dll.a together with Orvel.def.
option(ORVEL_MSVC_IMPORT_LIBRARY "Make the import library Orvel.lib for hosts built with Microsoft's compiler" ON)
if(NOT ORVEL_MSVC_IMPORT_LIBRARY)
  return()
endif()

find_program(ORVEL_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool)
if(NOT ORVEL_LLVM_DLLTOOL)
  message(FATAL_ERROR "llvm-dlltool not found (scripts/install-deps win32), "
    "or configure with -DORVEL_MSVC_IMPORT_LIBRARY=OFF")
endif()

set(ORVEL_DEF_FILE ${PROJECT_SOURCE_DIR}/cmake/Orvel.def)
if(CMAKE_ARCHIVE_OUTPUT_DIRECTORY)
  set(ORVEL_MSVC_IMPORT_LIB ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/Orvel.lib)
else()
  set(ORVEL_MSVC_IMPORT_LIB ${PROJECT_BINARY_DIR}/Orvel.lib)
endif()
add_custom_command(OUTPUT ${ORVEL_MSVC_IMPORT_LIB}
  COMMAND ${ORVEL_LLVM_DLLTOOL} -m i386 -d ${ORVEL_DEF_FILE} -D Orvel.dll -l ${ORVEL_MSVC_IMPORT_LIB}
  DEPENDS ${ORVEL_DEF_FILE}
  COMMENT "Making the import library Orvel.lib for hosts built with Microsoft's compiler"
  VERBATIM)
add_custom_target(orvel_msvc_import_lib ALL DEPENDS ${ORVEL_MSVC_IMPORT_LIB})
add_dependencies(orvel orvel_msvc_import_lib)
